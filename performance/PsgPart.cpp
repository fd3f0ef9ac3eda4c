#include "PsgPart.h"

#include <algorithm>
#include <cmath>

namespace performance
{
namespace
{
constexpr double psgClock = 3579545.0;
constexpr int32_t longestPeriod = 1023;
// Periods 0 and 1 hold the console chip's output still instead of sounding.
constexpr int32_t shortestPeriod = 2;

constexpr int64_t fixedOne = 1024;
} // namespace

int32_t psgPeriod (float semitonesFromA4, int32_t octavesUp) noexcept
{
    // Far beyond any bend: keeps the octave search below short.
    const double s = std::isfinite (semitonesFromA4) ? std::clamp (static_cast<double> (semitonesFromA4), -240.0, 240.0) : 0.0;
    double f = 440.0 * std::pow (2.0, s / 12.0 + static_cast<double> (octavesUp));
    double n = std::round (psgClock / (32.0 * f));
    while (n > longestPeriod)
    {
        f *= 2.0;
        n = std::round (psgClock / (32.0 * f));
    }
    return std::max (shortestPeriod, static_cast<int32_t> (n));
}

int32_t psgVelocitySteps (int32_t velocity, int32_t sensitivityPercent) noexcept
{
    const int32_t v = std::clamp (velocity, int32_t { 1 }, int32_t { 127 });
    const int32_t percent = std::clamp (sensitivityPercent, int32_t { 0 }, PsgSound::maxVelocityPercent);
    if (percent == 0 || v == 127)
        return 0;
    const double decibels = 40.0 * std::log10 (127.0 / static_cast<double> (v)) * percent / 100.0;
    return std::clamp (static_cast<int32_t> (std::lround (decibels / 2.0)), int32_t { 0 }, psgSilent);
}

void PsgPart::prepare (double sampleRate) noexcept
{
    const double rate = std::isfinite (sampleRate) && sampleRate > 0.0 ? std::min (sampleRate, 4.0e6) : 48000.0;
    rateFixed = std::max<int64_t> (1, std::llround (rate * static_cast<double> (fixedOne)));
    heldCount = 0;
    stage = Stage::idle;
    level = silentLevel;
    velocitySteps = 0;
    offset = 0;
    pitchNote = -1;
    bend = 0.0f;
    elapsed = 0;
    setNextFrame (1);
}

void PsgPart::setSound (const PsgSound& sound) noexcept
{
    const bool newFrameRate = sound.palFrames != current.palFrames;
    current = limited (sound);
    setNextFrame (newFrameRate ? frameAfter (elapsed) : nextFrame);
    // A new sustain level is reached as a decay would; the stages moving take their new times.
    if (stage == Stage::sustain && level != target())
        enter (Stage::decay);
}

void PsgPart::setOffset (int32_t steps) noexcept { offset = std::clamp (steps, int32_t { 0 }, psgSilent); }

//==============================================================================
// Keys

void PsgPart::removeHeld (int note) noexcept
{
    const auto end = held.begin() + heldCount;
    const auto it = std::find (held.begin(), end, static_cast<uint8_t> (note));
    if (it == end)
        return;
    std::copy (it + 1, end, it);
    --heldCount;
}

void PsgPart::noteOn (int note, int velocity) noexcept
{
    if (note < 0 || note > 127)
        return;
    removeHeld (note);
    held[(size_t) heldCount++] = static_cast<uint8_t> (note);
    keyVelocity[(size_t) note] = static_cast<uint8_t> (std::clamp (velocity, 1, 127));
    start (note);
}

void PsgPart::noteOff (int note) noexcept
{
    removeHeld (note);
    const bool keyed = stage != Stage::idle && stage != Stage::release;
    if (note != pitchNote || ! keyed)
        return;
    if (heldCount > 0)
        start (held[(size_t) heldCount - 1]);
    else
        enter (Stage::release);
}

void PsgPart::releaseAll() noexcept
{
    heldCount = 0;
    if (stage != Stage::idle && stage != Stage::release)
        enter (Stage::release);
}

void PsgPart::silence() noexcept
{
    heldCount = 0;
    stage = Stage::idle;
    level = silentLevel;
}

// Drivers start every note's envelope from silence, and their frame count with it.
void PsgPart::start (int note) noexcept
{
    pitchNote = note;
    velocitySteps = psgVelocitySteps (keyVelocity[(size_t) note], current.velocityPercent);
    ++startCount;
    elapsed = 0;
    level = silentLevel;
    stage = Stage::idle;
    enter (Stage::attack);
    setNextFrame (1);
}

//==============================================================================
// Envelope

int32_t PsgPart::target() const noexcept
{
    switch (stage)
    {
        case Stage::attack: return 0;
        case Stage::decay:
        case Stage::sustain: return current.sustain * stepUnit;
        case Stage::release:
        case Stage::idle: return silentLevel;
    }
    return silentLevel;
}

// Level units per frame; 0 for a stage that takes no time.
int32_t PsgPart::speed() const noexcept
{
    const int32_t stageTime = stage == Stage::attack ? current.attack : stage == Stage::decay ? current.decay : current.release;
    const int32_t frames = psgStageFrames (stageTime);
    return frames == 0 ? 0 : (silentLevel + frames - 1) / frames;
}

// Enters a stage and passes at once through any that take no time.
void PsgPart::enter (Stage next) noexcept
{
    const bool wasMoving = moving();
    stage = next;
    while (moving() && (speed() == 0 || level == target()))
    {
        level = target();
        stage = stage == Stage::attack ? Stage::decay : stage == Stage::decay ? Stage::sustain : Stage::idle;
    }
    // From standing still, the next step waits for the next frame of the note's count.
    if (! wasMoving && moving())
        setNextFrame (frameAfter (elapsed));
}

void PsgPart::frame() noexcept
{
    const int32_t goal = target();
    const int32_t step = speed();
    level = level < goal ? std::min (level + step, goal) : std::max (level - step, goal);
    if (level == goal)
        enter (stage == Stage::attack ? Stage::decay : stage == Stage::decay ? Stage::sustain : Stage::idle);
}

int64_t PsgPart::frameDenominator() const noexcept { return psgFrameRate (current) * fixedOne; }

// Frame k starts at ceil (k * hostRate / frameRate) samples into the note: exact for every
// whole-hertz rate, so a long note never drifts off the frame grid.
int64_t PsgPart::dueAt (int64_t frameIndex) const noexcept
{
    const int64_t denominator = frameDenominator();
    return (frameIndex * rateFixed + denominator - 1) / denominator;
}

// The first frame due after `sample`.
int64_t PsgPart::frameAfter (int64_t sample) const noexcept { return sample * frameDenominator() / rateFixed + 1; }

void PsgPart::setNextFrame (int64_t frameIndex) noexcept
{
    nextFrame = frameIndex;
    nextDue = dueAt (frameIndex);
}

int PsgPart::samplesUntilUpdate() const noexcept
{
    if (! moving())
        return INT_MAX;
    return static_cast<int> (std::clamp<int64_t> (nextDue - elapsed, 0, INT_MAX));
}

bool PsgPart::advance (int samples) noexcept
{
    if (samples <= 0)
        return false;
    elapsed += samples;
    bool stepped = false;
    while (moving() && nextDue <= elapsed)
    {
        frame();
        setNextFrame (nextFrame + 1);
        stepped = true;
    }
    return stepped;
}

int32_t PsgPart::attenuation() const noexcept
{
    if (stage == Stage::idle)
        return psgSilent;
    return std::min (psgSilent, level / stepUnit + velocitySteps + offset);
}
} // namespace performance
