#include "ProcessorTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{
juce::MemoryBlock saveState (VezivurEZProcessor& proc)
{
    juce::MemoryBlock block;
    proc.getStateInformation (block);
    return block;
}

std::vector<float> allValues (VezivurEZProcessor& proc)
{
    std::vector<float> values;
    for (const auto& id : allParameterIds())
        values.push_back (proc.parameters.getRawParameterValue (id)->load());
    return values;
}

// A block as another implementation of the same layout would write it.
juce::MemoryBlock blockFromText (const juce::String& xmlText)
{
    juce::MemoryBlock block;
    const auto utf8 = xmlText.toUTF8();
    const auto length = (uint32_t) utf8.sizeInBytes() - 1;
    block.append ("VC2!", 4);
    const uint8_t len[4] { (uint8_t) length, (uint8_t) (length >> 8), (uint8_t) (length >> 16), (uint8_t) (length >> 24) };
    block.append (len, 4);
    block.append (utf8.getAddress(), length + 1);
    return block;
}
} // namespace

TEST (State, ByteLayoutOfAFreshInstance)
{
    VezivurEZProcessor proc;
    const auto block = saveState (proc);
    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes, 4), "VC2!");
    const uint32_t length = bytes[4] | (bytes[5] << 8) | (bytes[6] << 16) | ((uint32_t) bytes[7] << 24);
    EXPECT_EQ (length, block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) length);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS "));
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getIntAttribute ("program", -1), 0);
    EXPECT_EQ (xml->getNumChildElements(), 53);
    std::set<juce::String> ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        ids.insert (child->getStringAttribute ("id"));
        if (child->getStringAttribute ("id") == "gain")
        {
            EXPECT_EQ (child->getDoubleAttribute ("value"), 9.0);
        }
    }
    EXPECT_EQ (ids.size(), 53u);
}

TEST (State, RoundTripRestoresEveryParameterAndTheProgram)
{
    VezivurEZProcessor source;
    source.setCurrentProgram (12);
    setPlain (source, "gain", -7.3f);
    setPlain (source, "ladder", 0.0f);
    setPlain (source, "bendRange", 11.0f);
    setPlain (source, "op2_ar", 3.0f);
    setPlain (source, "op4_ssg", 6.0f);
    const auto saved = allValues (source);
    const auto block = saveState (source);

    VezivurEZProcessor target;
    target.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (allValues (target), saved);
    EXPECT_EQ (target.getCurrentProgram(), 12);
    EXPECT_EQ (target.getProgramName (target.getCurrentProgram()), "Clave");

    // Edits after saving are undone by restoring into the same instance too.
    setPlain (source, "op1_mul", 15.0f);
    source.setCurrentProgram (40);
    source.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (allValues (source), saved);
    EXPECT_EQ (source.getCurrentProgram(), 12);
}

TEST (State, ForeignLayoutWithPartialParametersAndNoProgram)
{
    VezivurEZProcessor proc;
    proc.setCurrentProgram (30);
    const auto block = blockFromText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS>"
                                      "<PARAM id=\"fb\" value=\"1\"/><PARAM id=\"gain\" value=\"-2.5\"/>"
                                      "<PARAM id=\"unknown\" value=\"3\"/></PARAMS>");
    proc.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (proc.getCurrentProgram(), 0);
    EXPECT_EQ (plain (proc, "fb"), 1.0f);
    EXPECT_EQ (plain (proc, "gain"), -2.5f);
    // Everything absent returns to its default.
    EXPECT_EQ (plain (proc, "alg"), 4.0f);
    EXPECT_EQ (plain (proc, "op1_tl"), 127.0f);
    EXPECT_EQ (plain (proc, "op4_tl"), 0.0f);
    EXPECT_EQ (plain (proc, "op2_rr"), 8.0f);
}

TEST (State, ProgramAttributeIsReadWithoutOverflow)
{
    // Any program number that fits is taken as it is (the editor copes with any); one whose size
    // needs more than 31 bits is out of range and ignored like a missing attribute. JUCE's own
    // integer parse negated INT_MIN here and overflowed on longer numbers.
    VezivurEZProcessor proc;
    for (const auto& [text, expected] : std::vector<std::pair<const char*, int>> {
             { "99", 99 }, { "-4", -4 }, { "7abc", 7 }, { "abc", 0 }, { " \t12", 12 }, { "", 0 },
             { "2147483647", 2147483647 }, { "-2147483647", -2147483647 }, { "-2147483648", 0 },
             { "2147483648", 0 }, { "99999999999", 0 }, { "-99999999999999999999999", 0 },
             { "00000000000000000000000000000000005", 5 } })
    {
        proc.setCurrentProgram (30);
        const auto block = blockFromText (juce::String ("<PARAMS program=\"") + text + "\"/>");
        proc.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (proc.getCurrentProgram(), expected) << text;
        EXPECT_EQ (proc.getProgramName (proc.getCurrentProgram()).isEmpty(), expected < 0 || expected > 45);
    }
}

TEST (State, ValueThatIsNotAFiniteNumberCountsAsMissing)
{
    // "nan" for the output gain once restored a silent instrument.
    VezivurEZProcessor source;
    source.setCurrentProgram (12);
    setPlain (source, "gain", -7.3f);
    setPlain (source, "lfoOn", 1.0f);
    const auto savedXml = [&]
    {
        const auto block = saveState (source);
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }();
    ASSERT_NE (savedXml, nullptr);
    const auto saved = allValues (source);
    const auto& ids = allParameterIds();
    VezivurEZProcessor target;

    for (const char* id : { "gain", "alg", "lfoOn", "op3_tl", "op1_ssg" })
        for (const char* text : { "nan", "NaN", "-nan", "inf", "-inf", "+inf", "Infinity", "1e999", "-1e999", "1e39" })
        {
            SCOPED_TRACE (juce::String (id) + " = " + text);
            auto xml = std::make_unique<juce::XmlElement> (*savedXml);
            for (auto* child : xml->getChildIterator())
                if (child->getStringAttribute ("id") == id)
                    child->setAttribute ("value", text);
            juce::MemoryBlock block;
            juce::AudioProcessor::copyXmlToBinary (*xml, block);

            target.setCurrentProgram (3);
            target.setStateInformation (block.getData(), (int) block.getSize());
            EXPECT_EQ (target.getCurrentProgram(), 12);
            for (size_t i = 0; i < ids.size(); ++i)
            {
                auto* parameter = target.parameters.getParameter (ids[i]);
                const float expected = ids[i] == id ? parameter->convertFrom0to1 (parameter->getDefaultValue()) : saved[i];
                EXPECT_FLOAT_EQ (plain (target, ids[i].toRawUTF8()), expected) << ids[i];
                EXPECT_TRUE (std::isfinite (parameter->getValue())) << ids[i];
            }
        }

    // Large but finite values are still limited to the range, as before.
    auto xml = std::make_unique<juce::XmlElement> (*savedXml);
    for (auto* child : xml->getChildIterator())
        if (child->getStringAttribute ("id") == "gain")
            child->setAttribute ("value", "1e30");
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (*xml, block);
    target.setStateInformation (block.getData(), (int) block.getSize());
    auto* gain = target.parameters.getParameter ("gain");
    EXPECT_EQ (plain (target, "gain"), gain->getNormalisableRange().end);
}

TEST (State, MalformedBlocksChangeNothing)
{
    VezivurEZProcessor proc;
    proc.setCurrentProgram (9);
    setPlain (proc, "gain", 1.5f);
    const auto before = allValues (proc);
    const auto good = saveState (proc);

    std::vector<juce::MemoryBlock> bad;
    bad.emplace_back();                                           // empty
    bad.emplace_back (good.getData(), 8);                         // header only
    bad.push_back (good); static_cast<char*> (bad.back().getData())[0] = 'X'; // wrong magic
    bad.push_back (good); std::memset (static_cast<char*> (bad.back().getData()) + 4, 0, 4); // zero length
    bad.push_back (good); static_cast<uint8_t*> (bad.back().getData())[7] = 0x80; // negative length
    bad.push_back (blockFromText ("<OTHER><PARAM id=\"fb\" value=\"0\"/></OTHER>"));
    bad.push_back (blockFromText ("<PARAMS program=\"3\"><PARAM id="));   // not well-formed
    bad.emplace_back ("CcnK\0\0\0\0garbage", 16);                 // another plug-in's chunk

    for (size_t i = 0; i < bad.size(); ++i)
    {
        proc.setStateInformation (bad[i].getData(), (int) bad[i].getSize());
        EXPECT_EQ (allValues (proc), before) << i;
        EXPECT_EQ (proc.getCurrentProgram(), 9) << i;
    }
    proc.setStateInformation (nullptr, 100);
    EXPECT_EQ (proc.getCurrentProgram(), 9);
}

TEST (State, OversizedLengthFieldIsCutToTheData)
{
    VezivurEZProcessor source;
    source.setCurrentProgram (21);
    auto block = saveState (source);
    auto* bytes = static_cast<uint8_t*> (block.getData());
    bytes[4] = 0xff; bytes[5] = 0xff; bytes[6] = 0xff; bytes[7] = 0x0f;

    VezivurEZProcessor target;
    target.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (target.getCurrentProgram(), 21);
}

// Found by fuzzing (twice): malformed UTF-8 inside the text made JUCE's XML parser read past the
// block, once with bytes JUCE's own check rejects and once with a lead byte followed by another
// lead byte, which that check lets through.
TEST (State, MalformedUtf8IsRejectedWithoutReadingPastTheBlock)
{
    const struct
    {
        const char* what;
        std::string bytes;
    } cases[] {
        { "bytes that never occur", std::string (120, '\xff') },
        { "lead byte followed by a lead byte", "\xd8\xd1\xcf\xdd" },
        { "run of three-byte leads", std::string (60, '\xee') },
        { "overlong form", "\xc0\xae" },
        { "surrogate", "\xed\xa0\x80" },
        { "past U+10FFFF", "\xf4\x90\x80\x80" },
        { "lead byte right before a zero", std::string ("\xee\0\xee\xee", 4) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VezivurEZProcessor proc;
        proc.setCurrentProgram (6);
        const auto before = allValues (proc);

        const std::string text = "<PARAMS program=\"4\"><PARAM id=\"op2_ssg\" value=\"" + c.bytes
                                 + "\"/><PARAM id=\"fb\" value=\"2\"/></PARAMS>";
        const auto length = (uint32_t) text.size();
        const auto block = std::string ("VC2!") + (char) length + (char) (length >> 8) + std::string (2, '\0') + text;
        // Exactly as long as its data, no terminating zero, so a sanitizer sees any read past it.
        const std::vector<char> exact (block.begin(), block.end());
        proc.setStateInformation (exact.data(), (int) exact.size());
        EXPECT_EQ (allValues (proc), before);
        EXPECT_EQ (proc.getCurrentProgram(), 6);
    }
}

// The fuzzers' findings, byte for byte, each exactly as long as its data.
TEST (State, FuzzerFindingsChangeNothing)
{
    for (const char* name : { "invalid-utf8.bin", "lead-byte-after-lead-byte.bin" })
    {
        SCOPED_TRACE (name);
        juce::MemoryBlock found;
        ASSERT_TRUE (juce::File (BRAKKA_STATE_CORPUS).getChildFile (name).loadFileAsData (found));
        std::vector<char> exact (static_cast<const char*> (found.getData()),
                                 static_cast<const char*> (found.getData()) + found.getSize());

        VezivurEZProcessor proc;
        proc.setCurrentProgram (6);
        const auto before = allValues (proc);
        proc.setStateInformation (exact.data(), (int) exact.size());
        EXPECT_EQ (allValues (proc), before);
        EXPECT_EQ (proc.getCurrentProgram(), 6);
    }
}

TEST (State, WellFormedNonAsciiTextStillLoads)
{
    // Characters of two, three and four bytes in an attribute the instrument does not know.
    VezivurEZProcessor proc;
    auto block = blockFromText (juce::String::fromUTF8 (
        "<PARAMS program=\"9\" note=\"Se\u00f1al \u266a \U0001F3B9\"><PARAM id=\"fb\" value=\"5\"/></PARAMS>"));
    proc.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (proc.getCurrentProgram(), 9);
    EXPECT_EQ (proc.parameters.getRawParameterValue ("fb")->load(), 5.0f);
}

// Found by fuzz_lv2state: a PARAM that names two parameters ("gain", then "op2_am") took the
// second name, left "gain" without an entry and made a state that saved differently each time
// it was restored. Whatever a block held, what the instrument saves after restoring it must
// restore to exactly itself.
TEST (State, ARestoredStateRestoresAsItself)
{
    const char* blocks[] = {
        // One block in two lines; the brackets tell clang the joined literals are meant.
        ("<PARAMS program=\"3\"><PARAM id=\"alg\" value=\"4.0\"/>"
         "<PARAM id=\"gain\" value=\"9.0\" id=\"op2_am\" value=\"1.0\"/><PARAM id=\"op2_ar\" value=\"31.0\"/></PARAMS>"),
        "<PARAMS><PARAM id=\"fb\" value=\"1\"/><PARAM id=\"fb\" value=\"6\"/><PARAM id=\"gain\"/></PARAMS>",
        "<PARAMS program=\"5\"><PARAM value=\"3\"/><PARAM id=\"unknown\" value=\"3\"/><OTHER id=\"fb\" value=\"2\"/></PARAMS>",
    };
    for (const char* text : blocks)
    {
        SCOPED_TRACE (text);
        VezivurEZProcessor proc;
        proc.setCurrentProgram (12);
        const auto block = blockFromText (text);
        proc.setStateInformation (block.getData(), (int) block.getSize());
        const auto saved = saveState (proc);
        const auto asText = [] (const juce::MemoryBlock& b) { return std::string (static_cast<const char*> (b.getData()) + 8, b.getSize() - 8); };
        const auto values = allValues (proc);

        for (int round = 0; round < 2; ++round)
        {
            proc.setCurrentProgram (7); // somewhere else first, as a host reloading a project would be
            proc.setStateInformation (saved.getData(), (int) saved.getSize());
            EXPECT_EQ (allValues (proc), values);
            EXPECT_EQ (asText (saveState (proc)), asText (saved));
        }
    }
}
