/*
 * Reads the four parts' sounds, mix and activity through the callbacks in Access, draws them as
 * panels, and turns clicks and wheel moves into edits. refresh gathers one snapshot into shown and
 * keeps one envelope curve per part beside it; painting uses only these two and never asks the
 * processor. A pointer position becomes an item number in hitTestContent, which the click and
 * wheel handlers split back into part and control. Edits leave through writeSound or writeMix,
 * which then refresh, so the panels show what was accepted. Layout, drawing and hit testing share
 * the same bounds functions and so stay aligned.
 */
#include "PsgScreen.h"

#include "BrakkaLedButton.h"
#include "PixelFont.h"
#include "PsgPart.h"
#include "RetroPalette.h"

#include <algorithm>
#include <cmath>

namespace retro
{

namespace
{

using performance::NoiseRate;
using performance::NoiseType;
using performance::PsgSound;

// From here to the control sizes all values are pixels, except controlLines and controlsPerLine,
// which are counts. controlsWidth visits controlLines x controlsPerLine indices of valueWidths, so
// that product must not exceed numControls.
constexpr int hintTop = 56;
constexpr int partsTop = 96;
constexpr int bottomMargin = 34; // the footer strip, where the editor's messages appear
constexpr int partGap = 12;
constexpr int panelPadding = 12;
constexpr int nameColumnWidth = 230;
constexpr int columnGap = 16;
constexpr int toggleSize = 36;
constexpr int stepperWidth = 26;
constexpr int stepperGap = 4;
constexpr int controlGap = 12;
constexpr int controlLabelHeight = 18;
constexpr int controlHeight = 30;
constexpr int controlLines = 2;
constexpr int controlsPerLine = 4;

// The number's width of each control: wide enough for its longest word at scale 2.
constexpr std::array<int, PsgScreen::numControls> valueWidths { 60, 60, 60, 60, 60, 60, 96, 72 };

// A held note, drawn long enough to show the sustain as a level of its own.
constexpr int minimumHoldFrames = 12;
// Samples per video frame when the curve is worked out: the player counts frames in host
// samples, and any rate whose frames are whole samples gives the same steps.
constexpr double curveRate = 600.0;

// In the order of the Control enum, as is valueWidths. A name is drawn at scale 2 within its
// control's width: ten characters take (10 x 6 - 1) x 2 = 118 pixels, just inside the narrowest
// control of 120, so a longer name would run into its neighbour.
constexpr std::array<const char*, PsgScreen::numControls> controlNames {
    "ATTACK MS", "DECAY MS", "SUSTAIN DB", "RELEASE MS", "VELOCITY", "FRAMES", "NOISE", "RATE"
};

} // namespace

//==============================================================================
PsgScreen::PsgScreen (Access screenAccess)
    : OverlayFrame ("PSG", refreshIntervalMs),
      access (std::move (screenAccess))
{
    // refresh returns early when what it reads equals the default Shown, so the curves for those
    // defaults have to exist before it runs.
    for (int part = 0; part < numParts; ++part)
        curves[(size_t) part] = envelopeCurve (shown.sounds[(size_t) part]);
    refresh();
}

PsgScreen::~PsgScreen() = default;

juce::String PsgScreen::partName (int part)
{
    // The noise part is tested first because it also lies within the range that would otherwise
    // give a tone number.
    if (part == performance::psgNoisePart)
        return "NOISE";
    return juce::isPositiveAndBelow (part, numParts) ? "TONE " + juce::String (part + 1) : juce::String();
}

juce::String PsgScreen::channelText (int part)
{
    // Parts count from 0 and their channels start at 7, so part 3 gives "MIDI 10".
    return juce::isPositiveAndBelow (part, numParts) ? "MIDI " + juce::String (part + 7) : juce::String();
}

juce::String PsgScreen::controlName (int control)
{
    return juce::isPositiveAndBelow (control, (int) numControls) ? juce::String (controlNames[(size_t) control]) : juce::String();
}

juce::String PsgScreen::valueText (const PsgSound& sound, int control)
{
    // The three times depend on palFrames as well as on the stage setting, because the stages are
    // counted in video frames.
    switch (control)
    {
        case attackControl:    return juce::String (performance::psgStageMilliseconds (sound.attack, sound.palFrames));
        case decayControl:     return juce::String (performance::psgStageMilliseconds (sound.decay, sound.palFrames));
        case releaseControl:   return juce::String (performance::psgStageMilliseconds (sound.release, sound.palFrames));
        // Sustain is stored as attenuation steps of 2 dB, so a stored 3 is shown as "-6" and 0 as
        // "0".
        case sustainControl:   return juce::String (-2 * sound.sustain);
        case velocityControl:  return juce::String (sound.velocityPercent) + " %";
        case framesControl:    return juce::String (psgFrameRate (sound)) + " HZ";
        case noiseTypeControl: return sound.noiseType == NoiseType::white ? "WHITE" : "PERIODIC";
        case noiseRateControl:
        {
            // The order follows the NoiseRate values; the mask keeps the index within these four
            // words.
            static const std::array<const char*, 4> rates { "HIGH", "MID", "LOW", "TONE 3" };
            return rates[(size_t) sound.noiseRate & 3u];
        }
        default:               return {};
    }
}

PsgSound PsgScreen::stepped (PsgSound s, int control, int direction) noexcept
{
    // Without this, the two-way choices below would flip even for a direction of 0.
    if (direction == 0)
        return s;

    // Only the sign of direction counts, so larger values still move a single step. The numeric
    // cases may leave their range here; limited brings the result back at the end.
    const auto d = direction > 0 ? 1 : -1;
    switch (control)
    {
        case attackControl:   s.attack += d; break;
        case decayControl:    s.decay += d; break;
        case releaseControl:  s.release += d; break;
        // Up is louder: fewer attenuation steps.
        case sustainControl:  s.sustain -= d; break;
        // Whole 10 % steps, from wherever a state or a preset left it.
        case velocityControl: s.velocityPercent = d > 0 ? (s.velocityPercent / 10 + 1) * 10 : ((s.velocityPercent + 9) / 10 - 1) * 10; break;
        // With only two choices, up and down do the same thing.
        case framesControl:   s.palFrames = ! s.palFrames; break;
        case noiseTypeControl: s.noiseType = s.noiseType == NoiseType::white ? NoiseType::periodic : NoiseType::white; break;
        // Adding 4 before the remainder keeps it from going negative: from 0 down, (0 - 1 + 4) % 4
        // = 3, and from 3 up, (3 + 1 + 4) % 4 = 0.
        case noiseRateControl: s.noiseRate = static_cast<NoiseRate> ((static_cast<int> (s.noiseRate) + d + 4) % 4); break;
        default:              break;
    }

    // This is what makes the ends hold. Velocity shows the need: 85 steps up to (8 + 1) x 10 = 90
    // or down to (94 / 10 - 1) x 10 = 80, but from 0 the step down gives -10 before limiting.
    return performance::limited (s);
}

juce::String PsgScreen::soundName (const PsgSound& sound)
{
    // Needs full equality with a preset, and the first equal one gives the name. A single changed
    // setting is enough to make the sound "CUSTOM".
    for (const auto& preset : performance::psgPresets())
        if (preset.sound == sound)
            return toPixelCase (preset.name);
    return "CUSTOM";
}

PsgScreen::Curve PsgScreen::envelopeCurve (const PsgSound& sound)
{
    // Plays a real PsgPart through one note and notes its level frame by frame, so the drawing
    // follows the player's own envelope code rather than a second copy of it. The sound is limited
    // first because its stages decide how long the loops run.
    const auto s = performance::limited (sound);
    // Both frame rates divide 600 evenly: 10 samples per frame at 60 Hz, 12 at 50 Hz. A rate that
    // left a remainder would let the recorded frames drift from the part's own.
    const auto samplesPerFrame = (int) curveRate / psgFrameRate (s);

    performance::PsgPart part;
    part.prepare (curveRate);
    part.setSound (s);

    Curve curve;
    const auto run = [&] (int frames)
    {
        for (int f = 0; f < frames; ++f)
        {
            // The level is read before time advances, so entry 0 is the level right at the key
            // press.
            curve.attenuation.push_back ((int8_t) part.attenuation());
            part.advance (samplesPerFrame);
        }
    };

    // A stage over part of the range takes its share of the stage's time; the whole time is
    // always enough.
    const auto rise = performance::psgStageFrames (s.attack) + performance::psgStageFrames (s.decay) + 1;
    // The note is played at full velocity. The hold after the rise is a third of it but at least
    // 12 frames: a rise of 20 frames gives 20 + 12 = 32 before key up, a rise of 61 gives 61 + 20
    // = 81.
    part.noteOn (69, 127);
    run (rise + std::max (minimumHoldFrames, rise / 3));
    // The size at this moment is the index of the next frame, the first one recorded after the key
    // is released.
    curve.keyUpFrame = (int) curve.attenuation.size();
    part.noteOff (69);
    // The two extra frames let the curve reach and show its end after the last release step.
    run (performance::psgStageFrames (s.release) + 2);
    return curve;
}

//==============================================================================
void PsgScreen::refresh()
{
    // Builds the whole snapshot on the side, so it can be compared with the old one before
    // anything changes. An empty callback leaves a default: the part's default sound, no bits set,
    // or PSG and drums off.
    Shown latest;
    for (int part = 0; part < numParts; ++part)
        latest.sounds[(size_t) part] = access.sound ? performance::limited (access.sound (part)) : performance::defaultPsgSound (part);
    // Only the low four bits stand for parts. Masking the rest keeps stray bits from making
    // snapshots differ and causing needless repaints, and from making shown.soloed non-zero when
    // no part is soloed.
    latest.muted = access.muted ? (uint8_t) (access.muted() & 0x0f) : uint8_t { 0 };
    latest.soloed = access.soloed ? (uint8_t) (access.soloed() & 0x0f) : uint8_t { 0 };
    latest.sounding = access.sounding ? (uint8_t) (access.sounding() & 0x0f) : uint8_t { 0 };
    if (access.settings)
    {
        const auto settings = access.settings();
        latest.psgOn = settings.psg;
        latest.drumsOn = settings.drums;
    }

    // The timer comes through here too, so an unchanged state costs neither a curve nor a repaint.
    if (latest == shown)
        return;

    // Must run before shown is replaced, since it compares old with new. Playing a note for the
    // curve is the costly part, so a mute or a lamp change recomputes none.
    for (int part = 0; part < numParts; ++part)
        if (latest.sounds[(size_t) part] != shown.sounds[(size_t) part] || curves[(size_t) part].attenuation.empty())
            curves[(size_t) part] = envelopeCurve (latest.sounds[(size_t) part]);

    shown = latest;
    repaint();
}

void PsgScreen::writeSound (int part, const PsgSound& sound)
{
    if (! juce::isPositiveAndBelow (part, numParts))
        return;

    if (access.setSound)
        access.setSound (part, performance::limited (sound));
    // Reads the sound back instead of storing what was sent, so the screen follows whatever the
    // processor made of it.
    refresh();
}

void PsgScreen::writeMix (uint8_t muted, uint8_t soloed)
{
    // Both masks go out together, so callers must pass the current value of the one they are not
    // changing.
    if (access.setMix)
        access.setMix ((uint8_t) (muted & 0x0f), (uint8_t) (soloed & 0x0f));
    refresh();
}

void PsgScreen::step (int part, int control, int direction)
{
    // From the latest sound: a program change may have replaced it since the last tick.
    refresh();
    // numControlsOf gives a tone part six controls, so the noise settings are refused there.
    if (! juce::isPositiveAndBelow (part, numParts) || ! juce::isPositiveAndBelow (control, numControlsOf (part)))
        return;

    // A reference into shown, which writeSound replaces through its refresh; next is a separate
    // value and stays valid throughout. When a setting already sits at its end, next equals
    // current and nothing is written.
    const auto& current = shown.sounds[(size_t) part];
    if (const auto next = stepped (current, control, direction); next != current)
        writeSound (part, next);
}

void PsgScreen::toggleMute (int part)
{
    // Both masks are written back, so they must be fresh, or an old solo mask would undo a change
    // made elsewhere. The exclusive-or flips one bit: muted 0101 with part 1 becomes 0111.
    refresh();
    if (juce::isPositiveAndBelow (part, numParts))
        writeMix ((uint8_t) (shown.muted ^ (1u << part)), shown.soloed);
}

void PsgScreen::toggleSolo (int part)
{
    // Refreshes first for the same reason as toggleMute: the mute mask is written back with the
    // new solo mask.
    refresh();
    if (juce::isPositiveAndBelow (part, numParts))
        writeMix (shown.muted, (uint8_t) (shown.soloed ^ (1u << part)));
}

juce::PopupMenu PsgScreen::soundMenu (int part)
{
    juce::PopupMenu menu;
    if (! juce::isPositiveAndBelow (part, numParts))
        return menu;

    // Brings the ticks and the frame rate used below up to date before the items are built.
    refresh();
    // The menu calls back after it has closed, by which time the screen may have gone.
    const juce::Component::SafePointer<PsgScreen> safeThis (this);
    const auto& presets = performance::psgPresets();

    for (size_t i = 0; i < presets.size(); ++i)
    {
        // A tone part keeps its noise fields: only the noise part takes a preset's noise.
        auto sound = presets[i].sound;
        if (part != performance::psgNoisePart)
        {
            // Both fields take the values of a default PsgSound, in the comparison for the tick as
            // well as in the sound that is written.
            sound.noiseType = PsgSound {}.noiseType;
            sound.noiseRate = PsgSound {}.noiseRate;
        }
        // Loading a preset leaves the part's frame rate as it is, and since this comes before the
        // comparison, the rate cannot cost an item its tick.
        sound.palFrames = shown.sounds[(size_t) part].palFrames;

        juce::PopupMenu::Item item (presets[i].name);
        // Starts at 1 because JUCE uses 0 for a menu closed without a choice.
        item.itemID = (int) i + 1;
        item.isTicked = sound == shown.sounds[(size_t) part];
        // The sound is captured by value, since the loop's copy is gone by the time an item is
        // chosen.
        item.action = [safeThis, part, sound]
        {
            if (auto* screen = safeThis.getComponent())
                screen->writeSound (part, sound);
        };
        menu.addItem (std::move (item));
    }

    return menu;
}

//==============================================================================
juce::Rectangle<int> PsgScreen::getHintBounds() const
{
    return { contentLeft, hintTop, juce::jmax (0, getWidth() - 2 * contentLeft), 22 };
}

juce::Rectangle<int> PsgScreen::getPartBounds (int part) const
{
    if (! juce::isPositiveAndBelow (part, numParts))
        return {};

    // Splits the height left by the header, the footer strip and three gaps. At a window height of
    // 720 this is (720 - 96 - 34 - 36) / 4 = 138, so the panels start at 96, 246, 396 and 546; the
    // remainder of the division stays empty below the last one. Too small a window gives height 0,
    // which the other bounds functions pass on as empty.
    const auto height = juce::jmax (0, (getHeight() - partsTop - bottomMargin - partGap * (numParts - 1)) / numParts);
    return { contentLeft, partsTop + part * (height + partGap), juce::jmax (0, getWidth() - 2 * contentLeft), height };
}

juce::Rectangle<int> PsgScreen::getNameBounds (int part) const
{
    const auto r = getPartBounds (part).reduced (panelPadding);
    // The upper half of the name column; the sound box and the two toggles are set against the
    // bottom of the lower half.
    return r.isEmpty() ? r : r.withWidth (nameColumnWidth).withHeight (r.getHeight() / 2);
}

juce::Rectangle<int> PsgScreen::getLampBounds (int part) const
{
    const auto name = getNameBounds (part);
    return name.isEmpty() ? name : juce::Rectangle<int> (name.getRight() - 18, name.getY() + 8, 18, 18);
}

juce::Rectangle<int> PsgScreen::getSoundBounds (int part) const
{
    const auto r = getPartBounds (part).reduced (panelPadding);
    if (r.isEmpty())
        return {};

    // Leaves room for two toggles with a gap of 8 before each: 230 - 2 x 44 = 142, so the sound
    // box, M and S together fill the name column exactly.
    const auto width = nameColumnWidth - 2 * (toggleSize + 8);
    return { r.getX(), r.getBottom() - toggleSize, width, toggleSize };
}

juce::Rectangle<int> PsgScreen::getMuteBounds (int part) const
{
    const auto sound = getSoundBounds (part);
    return sound.isEmpty() ? sound : juce::Rectangle<int> (sound.getRight() + 8, sound.getY(), toggleSize, toggleSize);
}

juce::Rectangle<int> PsgScreen::getSoloBounds (int part) const
{
    const auto mute = getMuteBounds (part);
    return mute.isEmpty() ? mute : mute.translated (toggleSize + 8, 0);
}

int PsgScreen::controlWidth (int control) const noexcept
{
    // The number plus a stepper and a gap on each side: 60 + 2 x 30 = 120. The index is not
    // checked, so callers must pass a valid control.
    return valueWidths[(size_t) control] + 2 * (stepperWidth + stepperGap);
}

int PsgScreen::controlsWidth() const noexcept
{
    // Both lines of the noise part, the wider of the two.
    auto widest = 0;
    for (int line = 0; line < controlLines; ++line)
    {
        // Starts one gap short because the loop adds a gap after every control, the last included.
        // The first line comes to 4 x 120 + 3 x 12 = 516 and the second to 120 + 120 + 156 + 132 +
        // 36 = 564, which is the result.
        auto width = -controlGap;
        for (int k = 0; k < controlsPerLine; ++k)
            width += controlWidth (line * controlsPerLine + k) + controlGap;
        widest = juce::jmax (widest, width);
    }
    return widest;
}

juce::Rectangle<int> PsgScreen::getEnvelopeBounds (int part) const
{
    const auto r = getPartBounds (part).reduced (panelPadding);
    if (r.isEmpty())
        return {};

    // The envelope gets whatever width the fixed columns leave. Its width falls to 0 rather than
    // below when the panel is too narrow, and drawEnvelope then draws nothing.
    const auto left = r.getX() + nameColumnWidth + columnGap;
    const auto right = r.getRight() - controlsWidth() - columnGap;
    return { left, r.getY(), juce::jmax (0, right - left), r.getHeight() };
}

juce::Rectangle<int> PsgScreen::getControlBounds (int part, int control) const
{
    if (! juce::isPositiveAndBelow (part, numParts) || ! juce::isPositiveAndBelow (control, numControlsOf (part)))
        return {};

    const auto r = getPartBounds (part).reduced (panelPadding);
    const auto line = control / controlsPerLine;
    const auto lineHeight = controlLabelHeight + controlHeight;
    // The spare height is shared as three equal gaps: above, between and below the lines. A panel
    // 138 high has 114 inside its padding, so spare is 114 - 96 = 18 and the lines start 6 and 60
    // pixels down.
    const auto spare = juce::jmax (0, r.getHeight() - controlLines * lineHeight);
    // Both lines start at the left edge of the noise part's wider block, in tone parts too, so the
    // controls line up from panel to panel.
    auto x = r.getRight() - controlsWidth();
    for (int k = line * controlsPerLine; k < control; ++k)
        x += controlWidth (k) + controlGap;

    const auto y = r.getY() + spare / 3 + line * (lineHeight + spare / 3);
    return { x, y, controlWidth (control), lineHeight };
}

juce::Rectangle<int> PsgScreen::getStepperBounds (int part, int control, int direction) const
{
    const auto box = getControlBounds (part, control);
    if (box.isEmpty())
        return {};

    const auto row = box.withTrimmedTop (controlLabelHeight);
    // Any direction that is not positive gives the < box. The name above belongs to neither
    // stepper.
    return direction > 0 ? row.withLeft (row.getRight() - stepperWidth) : row.withWidth (stepperWidth);
}

juce::Rectangle<int> PsgScreen::getValueBounds (int part, int control) const
{
    const auto box = getControlBounds (part, control);
    if (box.isEmpty())
        return {};

    // Takes off a stepper and its gap on each side, which leaves exactly the width listed in
    // valueWidths.
    return box.withTrimmedTop (controlLabelHeight).reduced (stepperWidth + stepperGap, 0);
}

int PsgScreen::partAt (juce::Point<int> position) const
{
    for (int part = 0; part < numParts; ++part)
        if (getPartBounds (part).contains (position))
            return part;
    return -1;
}

int PsgScreen::hitTestContent (juce::Point<int> position) const
{
    const auto part = partAt (position);
    if (part < 0)
        return hoverNothing;

    // Controls use the numbers from 0 to 7 x 4 + 2 = 30, well below soundItem at 90, so one number
    // identifies both part and target. The > of RATE in the noise part, for example, is 3 x 100 +
    // 7 x 4 + 1 = 329.
    const auto base = part * partItemStride;
    if (getSoundBounds (part).contains (position))
        return base + soundItem;
    if (getMuteBounds (part).contains (position))
        return base + muteItem;
    if (getSoloBounds (part).contains (position))
        return base + soloItem;

    for (int control = 0; control < numControlsOf (part); ++control)
    {
        const auto item = base + control * controlItemStride;
        if (getStepperBounds (part, control, -1).contains (position))
            return item + stepDownItem;
        if (getStepperBounds (part, control, 1).contains (position))
            return item + stepUpItem;
        if (getValueBounds (part, control).contains (position))
            return item + valueItem;
    }

    return hoverNothing;
}

juce::String PsgScreen::getTooltipAt (juce::Point<int> position) const
{
    const auto part = partAt (position);
    if (part < 0)
        return {};

    // The specific areas come first and the panel's own tip is the fallback. A control answers
    // over its whole box, name included, although a click on the name does nothing.
    if (getSoundBounds (part).contains (position))
        return fixedTips[(size_t) soundTip].text;
    if (getMuteBounds (part).contains (position))
        return fixedTips[(size_t) muteTip].text;
    if (getSoloBounds (part).contains (position))
        return fixedTips[(size_t) soloTip].text;
    if (getEnvelopeBounds (part).contains (position))
        return fixedTips[(size_t) envelopeTip].text;
    for (int control = 0; control < numControlsOf (part); ++control)
        if (getControlBounds (part, control).contains (position))
            return controlTips[(size_t) control].text;
    return fixedTips[(size_t) partTip].text;
}

//==============================================================================
void PsgScreen::contentClicked (int item, const juce::MouseEvent&)
{
    // Undoes the numbering of hitTestContent: 329 gives part 3 and what 29, hence control 29 / 4 =
    // 7 with remainder 1, a step up.
    const auto part = item / partItemStride;
    const auto what = item % partItemStride;

    if (what == soundItem)
    {
        // The menu opens asynchronously, so this returns at once and the chosen item's action does
        // the writing later. The target area has to be in screen coordinates.
        soundMenu (part).showMenuAsync (juce::PopupMenu::Options()
                                            .withTargetScreenArea (localAreaToGlobal (getSoundBounds (part)))
                                            .withParentComponent (getTopLevelComponent()));
        return;
    }

    if (what == muteItem)
        toggleMute (part);
    else if (what == soloItem)
        toggleSolo (part);
    else if (what < soundItem)
    {
        // A click on the number itself steps it up, as > does: most settings are short lists.
        const auto control = what / controlItemStride;
        step (part, control, what % controlItemStride == stepDownItem ? -1 : 1);
    }
}

void PsgScreen::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Follows the stronger axis, so sideways scrolling works as well.
    const auto delta = std::abs (wheel.deltaY) >= std::abs (wheel.deltaX) ? wheel.deltaY : wheel.deltaX;
    const auto item = hitTestItem (e.getPosition());

    // Items from soundItem upwards are the sound box and the toggles, which do not respond to the
    // wheel.
    if (item < 0 || delta == 0.0f || item % partItemStride >= soundItem)
        return;

    // The choices go round on a click but not on the wheel, which would flip them as it coasts.
    const auto control = (item % partItemStride) / controlItemStride;
    if (control == framesControl || control == noiseTypeControl || control == noiseRateControl)
        return;

    // A reversed wheel reports the opposite sign, which the comparison undoes. Each event is one
    // step whatever its size, and over < the wheel still goes both ways, as only the control is
    // taken from the item.
    step (item / partItemStride, control, (delta > 0.0f) != wheel.isReversed ? 1 : -1);
}

//==============================================================================
void PsgScreen::paintContent (juce::Graphics& g)
{
    const auto hint = ! shown.psgOn ? "THE PSG IS OFF: SWITCH IT ON ON THE PERFORMANCE SCREEN"
                      : shown.drumsOn ? "MIDI 7-9 PLAY THE TONES; MIDI 10 PLAYS THE DRUM KIT, WHOSE PADS MAY PLAY THE NOISE"
                                      : "MIDI 7-9 PLAY THE TONES, MIDI 10 THE NOISE";
    drawPixelText (g, fitted (hint, 2, getHintBounds().getWidth()), getHintBounds(), 2,
                   shown.psgOn ? mutedLavender() : highlightYellow(), juce::Justification::centredLeft, true);

    for (int part = 0; part < numParts; ++part)
        drawPart (g, part);
}

void PsgScreen::drawPart (juce::Graphics& g, int part)
{
    const auto r = getPartBounds (part);
    if (r.isEmpty())
        return;

    const auto base = part * partItemStride;
    const auto hoverItem = getHoverItem();
    const auto& sound = shown.sounds[(size_t) part];
    const auto muted = ((shown.muted >> part) & 1u) != 0;
    const auto soloed = ((shown.soloed >> part) & 1u) != 0;
    // A solo anywhere silences the parts without one: with soloed 0100, parts 0, 1 and 3 are
    // dimmed. A muted part is dimmed even when it is soloed.
    const auto dimmed = muted || (shown.soloed != 0 && ! soloed);
    // With the kit on, MIDI 10 is the kit's: the noise part waits.
    const auto idle = ! shown.psgOn || (part == performance::psgNoisePart && shown.drumsOn);

    // The cast picks the 0 to 255 form of withAlpha over the float one; 0x99 is 60 % opaque.
    g.setColour (retroBlack.withAlpha ((juce::uint8) 0x99));
    g.fillRect (r);
    g.setColour (frameGrey());
    g.drawRect (r, 2);

    const auto name = getNameBounds (part);
    const auto nameColour = dimmed || idle ? frameGrey().brighter (0.4f) : retroWhite;
    drawPixelText (g, partName (part), name.withHeight (34), 3, nameColour, juce::Justification::centredLeft, true);
    drawPixelText (g, channelText (part), name.withTrimmedTop (34).withHeight (20), 2, mutedLavender(),
                   juce::Justification::centredLeft, true);
    drawLed (g, getLampBounds (part).toFloat(), BrakkaLedButton::lampColour (((shown.sounding >> part) & 1u) != 0, false));

    {
        const auto box = getSoundBounds (part);
        const auto hovered = hoverItem == base + soundItem;
        g.setColour (hovered ? highlightYellow() : frameGrey());
        g.drawRect (box, 2);
        drawPixelText (g, fitted (soundName (sound), 2, box.getWidth() - 12), box.reduced (6, 0), 2,
                       hovered ? highlightYellow() : barAmber(), juce::Justification::centredLeft, true);
    }

    const auto drawToggle = [&] (juce::Rectangle<int> box, const char* letter, bool on, int item, const juce::Colour& colour)
    {
        const auto over = hoverItem == base + item;
        if (on)
        {
            g.setColour (colour);
            g.fillRect (box);
        }
        g.setColour (over ? highlightYellow() : on ? colour : frameGrey());
        g.drawRect (box, 2);
        // A lit toggle has a black letter, and the shadow is black too, so it is left out there to
        // keep the letter from thickening.
        drawPixelText (g, letter, box, 3, on ? retroBlack : over ? highlightYellow() : mutedLavender(),
                       juce::Justification::centred, ! on);
    };
    drawToggle (getMuteBounds (part), "M", muted, muteItem, muteRed());
    drawToggle (getSoloBounds (part), "S", soloed, soloItem, highlightYellow());

    drawEnvelope (g, part);

    for (int control = 0; control < numControlsOf (part); ++control)
        drawControl (g, part, control);
}

void PsgScreen::drawEnvelope (juce::Graphics& g, int part)
{
    const auto box = getEnvelopeBounds (part);
    if (box.getWidth() < 20 || box.getHeight() < 20)
        return;

    g.setColour (retroBlack);
    g.fillRect (box);
    g.setColour (frameGrey());
    g.drawRect (box, 2);

    const auto& curve = curves[(size_t) part];
    if (curve.attenuation.empty())
        return;

    // Sixteen levels, full at the top; each frame a step of whole pixels, so the stairs the chip
    // plays are the stairs drawn.
    const auto inner = box.reduced (6);
    const auto frames = (int) curve.attenuation.size();
    // Multiplies before dividing, in 64 bits, so rounding does not add up along the curve and the
    // product cannot overflow. With 90 frames on 300 pixels, frame 45 lies at 150 and frame 90
    // exactly at the right edge.
    const auto xAt = [&] (int frame) { return inner.getX() + (int) ((int64_t) frame * inner.getWidth() / frames); };
    // The line is two pixels thick, so the height is reduced by 2 to keep the silent level inside
    // the box.
    const auto yAt = [&] (int attenuation) { return inner.getY() + attenuation * (inner.getHeight() - 2) / (int) performance::psgSilent; };

    g.setColour (frameGrey());
    const auto keyUp = xAt (curve.keyUpFrame);
    // A dotted line marks the key going up: 3 pixels drawn, 3 left out.
    for (auto y = inner.getY(); y < inner.getBottom(); y += 6)
        g.fillRect (keyUp, y, 1, 3);

    g.setColour (barAmber());
    auto previousY = yAt (curve.attenuation.front());
    for (int f = 0; f < frames; ++f)
    {
        const auto y = yAt (curve.attenuation[(size_t) f]);
        // Each frame is at least one pixel wide, even when there are more frames than pixels and
        // neighbours share an x.
        const auto x0 = xAt (f), x1 = juce::jmax (x0 + 1, xAt (f + 1));
        // Joins the two levels into a stair. The extra 2 covers the thickness of the lower line:
        // from y 10 to 30 it fills 10 to 32.
        if (y != previousY)
            g.fillRect (x0, juce::jmin (y, previousY), 2, std::abs (y - previousY) + 2);
        g.fillRect (x0, y, x1 - x0, 2);
        previousY = y;
    }
}

void PsgScreen::drawControl (juce::Graphics& g, int part, int control)
{
    const auto box = getControlBounds (part, control);
    if (box.isEmpty())
        return;

    // The same numbering as in hitTestContent, so the highlight falls on the very piece that a
    // click would act on.
    const auto item = part * partItemStride + control * controlItemStride;
    const auto hoverItem = getHoverItem();

    drawPixelText (g, controlName (control), box.withHeight (controlLabelHeight), 2, mutedLavender(),
                   juce::Justification::centredLeft, true);

    for (const auto direction : { -1, 1 })
    {
        const auto stepper = getStepperBounds (part, control, direction);
        const auto hovered = hoverItem == item + (direction > 0 ? stepUpItem : stepDownItem);
        g.setColour (hovered ? highlightYellow() : frameGrey());
        g.drawRect (stepper, 2);
        drawPixelText (g, direction > 0 ? ">" : "<", stepper, 2, hovered ? highlightYellow() : mutedLavender(),
                       juce::Justification::centred, true);
    }

    drawPixelText (g, valueText (shown.sounds[(size_t) part], control), getValueBounds (part, control), 2,
                   hoverItem == item + valueItem ? highlightYellow() : retroWhite, juce::Justification::centred, true);
}

} // namespace retro
