/*
 * Turns script text into a list of commands plus a list of errors, in one pass over the lines.
 * Each line is cut at '#', split into words and matched by its first word, and its arguments go
 * through range checks. A bad line adds an error and is left out of the commands, and parsing goes
 * on, so one run reports the mistakes of the whole script. The words are views into the caller's
 * text, but the returned Script holds copies and does not depend on that text.
 */
#include "ChipScriptParser.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <optional>

namespace chipscript
{
namespace
{

// Joins message parts by appending (GCC 12 misreports chains of operator+ on strings).
std::string message(std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (const std::string_view part : parts)
        text.append(part);
    return text;
}

// Skips a run of blanks, then takes characters up to the next blank. '\r' counts as a blank, so
// files with CRLF line ends parse the same. A blank line gives an empty vector, which the caller
// must check before reading words[0].
std::vector<std::string_view> splitWords(std::string_view line)
{
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

// A non-negative decimal or 0x-hexadecimal number, the whole word.
std::optional<uint64_t> parseNumber(std::string_view word)
{
    int base = 10;
    // A bare "0x" is too short for this branch, so it is read as decimal, stops at the 'x' and is
    // rejected. A leading zero alone does not change the base: "010" is ten.
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X'))
    {
        base = 16;
        word.remove_prefix(2);
    }
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value, base);
    // from_chars accepts a valid start such as the 12 of "12ab", so the end pointer must also
    // reach the end of the word. Signs are refused for unsigned values, and a number too big for
    // 64 bits sets error, so it is reported as not a number.
    if (error != std::errc() || end != word.data() + word.size() || word.empty())
        return std::nullopt;
    return value;
}

// Parses one word as a number in [low, high]; on failure records an error naming 'what'.
std::optional<uint64_t> numberIn(std::string_view word, uint64_t low, uint64_t high, const char* what,
                                 int line, std::vector<ParseError>& errors)
{
    const std::optional<uint64_t> value = parseNumber(word);
    if (!value)
    {
        errors.push_back({line, message({what, " '", word, "' is not a number"})});
        return std::nullopt;
    }
    if (*value < low || *value > high)
    {
        errors.push_back({line, message({what, " ", word, " is out of range ", std::to_string(low), "..",
                                         std::to_string(high)})});
        return std::nullopt;
    }
    return value;
}

} // namespace

Script parseScript(std::string_view text)
{
    Script script;
    bool haveRate = false;
    int lineNumber = 0;
    size_t position = 0;
    while (position <= text.size())
    {
        // The last line may lack a newline: find then returns npos, which min turns into the text
        // size. The next position is then past the size, which ends the loop.
        const size_t end = std::min(text.find('\n', position), text.size());
        std::string_view line = text.substr(position, end - position);
        position = end + 1;
        ++lineNumber;
        if (const size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);

        const std::vector<std::string_view> words = splitWords(line);
        if (words.empty())
        {
            if (end == text.size())
                break;
            continue;
        }
        const std::string_view name = words[0];
        const size_t arguments = words.size() - 1;
        // Checks the argument count before a branch indexes words[1] and up, so those reads stay
        // in bounds. Extra arguments are refused as well as missing ones.
        const auto expect = [&](size_t count, const char* usage) {
            if (arguments == count)
                return true;
            const char* noun = count == 1 ? " argument: " : " arguments: ";
            script.errors.push_back(
                {lineNumber, message({"'", name, "' takes ", std::to_string(count), noun, usage})});
            return false;
        };
        std::vector<ParseError>& errors = script.errors;

        // A fresh command for each line, so fields that its kind does not use keep their defaults.
        Command command;
        command.line = lineNumber;
        if (name == "reset")
        {
            if (!expect(1, "reset RATE"))
                continue;
            const auto rate = numberIn(words[1], 1, 1000000, "rate", lineNumber, errors);
            if (!rate)
                continue;
            command.kind = CommandKind::Reset;
            command.rate = static_cast<uint32_t>(*rate);
            // The first valid reset fixes the rate for the whole script, since one output file has
            // one rate. Later resets must repeat it: after "reset 44100", a "reset 48000" is an
            // error and is dropped. A reset with an unreadable rate does not count as the first.
            if (!haveRate)
            {
                script.rate = command.rate;
                haveRate = true;
            }
            else if (command.rate != script.rate)
            {
                errors.push_back({lineNumber, message({"rate ", std::to_string(command.rate),
                                                       " differs from the output file's rate ",
                                                       std::to_string(script.rate)})});
                continue;
            }
        }
        else if (name == "ladder")
        {
            if (!expect(1, "ladder 0|1"))
                continue;
            const auto on = numberIn(words[1], 0, 1, "ladder switch", lineNumber, errors);
            if (!on)
                continue;
            command.kind = CommandKind::Ladder;
            command.ladder = *on == 1;
        }
        else if (name == "w")
        {
            if (!expect(3, "w PORT ADDR VALUE"))
                continue;
            const auto port = numberIn(words[1], 0, 1, "port", lineNumber, errors);
            const auto address = numberIn(words[2], 0, 255, "address", lineNumber, errors);
            const auto value = numberIn(words[3], 0, 255, "value", lineNumber, errors);
            // Tested after all three arguments are parsed, so one line can report several bad
            // values at once.
            if (!port || !address || !value)
                continue;
            command.kind = CommandKind::Write;
            command.port = static_cast<int>(*port);
            command.address = static_cast<int>(*address);
            command.value = static_cast<int>(*value);
        }
        else if (name == "render")
        {
            if (!expect(1, "render N"))
                continue;
            const auto samples = numberIn(words[1], 0, MaxTotalSamples, "sample count", lineNumber, errors);
            if (!samples)
                continue;
            // Each count has already been limited to MaxTotalSamples and the running total never
            // exceeds it, so this sum cannot overflow 64 bits. A render that would pass the limit
            // is not added, so a shorter one after it can still fit.
            if (script.totalSamples + *samples > MaxTotalSamples)
            {
                errors.push_back({lineNumber, message({"the script renders more than ",
                                                       std::to_string(MaxTotalSamples),
                                                       " samples, too many for a WAV file"})});
                continue;
            }
            command.kind = CommandKind::Render;
            command.samples = *samples;
            script.totalSamples += *samples;
        }
        else
        {
            errors.push_back({lineNumber, message({"unknown command '", name,
                                                   "' (expected reset, ladder, w or render)"})});
            continue;
        }
        script.commands.push_back(command);
    }
    return script;
}

} // namespace chipscript
