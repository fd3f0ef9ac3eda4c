/*
 * Drives the PSG editor screen with synthetic clicks and offscreen paints, and checks what it
 * writes, where it lays things out and what it draws. The fixture holds plain state that the
 * screen reads and changes through a table of callbacks, so a click travels from getter to setter
 * and its result can be compared directly with that state. State changed behind the screen's back
 * before painting is followed by refresh(). The envelope curve tests need no screen: they compute
 * the stairs from a sound and inspect them frame by frame.
 */
#include "PsgScreen.h"
#include "ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using performance::NoiseRate;
using performance::NoiseType;
using performance::PsgSound;
using retro::PsgScreen;
using namespace screentest;

namespace
{

// A screen over a stand-in for the processor: what the setters write is what the getters read
// next, as with the processor's atomics. The PSG is on, the drums off.
struct PsgFixture : public ::testing::Test
{
    // The screen member is already built when this body runs, so it has only seen default state.
    // refresh() therefore comes last, after the sounds, the settings and the size are in place.
    PsgFixture()
    {
        for (int part = 0; part < PsgScreen::numParts; ++part)
            sounds[(size_t) part] = performance::defaultPsgSound (part);
        settings.psg = true;
        screen.onClose = [this] { ++closeCalls; };
        screen.setSize (1200, 780);
        screen.refresh();
    }

    PsgScreen::Access access()
    {
        PsgScreen::Access a;
        a.sound = [this] (int part) { return sounds[(size_t) part]; };
        // Logs the part before storing the sound, so a test can tell a click that wrote nothing
        // from one that wrote back an equal value.
        a.setSound = [this] (int part, const PsgSound& s) { soundWrites.push_back (part); sounds[(size_t) part] = s; };
        a.muted = [this] { return muted; };
        a.soloed = [this] { return soloed; };
        // Both masks arrive in one call, so one mute or solo click counts as one write.
        a.setMix = [this] (uint8_t m, uint8_t s) { ++mixWrites; muted = m; soloed = s; };
        a.sounding = [this] { return sounding; };
        a.settings = [this] { return settings; };
        return a;
    }

    // Presses and releases at the same point, in the screen's own coordinates and without modifier
    // keys.
    void clickAt (juce::Point<int> p)
    {
        screen.mouseDown (mouseAt (screen, p.x, p.y));
        screen.mouseUp (mouseAt (screen, p.x, p.y));
    }

    std::array<PsgSound, PsgScreen::numParts> sounds {};
    // One bit per part: bit 0 is part 0, so 0x2 means part 1 alone.
    uint8_t muted = 0, soloed = 0, sounding = 0;
    performance::Settings settings;
    std::vector<int> soundWrites;
    int mixWrites = 0, closeCalls = 0;
    // Declared last on purpose: its callbacks capture this fixture, so the state they use must be
    // constructed before the screen and destroyed after it.
    PsgScreen screen { access() };
};

// The pointers refer to items inside the menu, so the caller must keep the menu alive while using
// them; passing a temporary would leave them dangling. Submenus are not entered.
std::vector<const juce::PopupMenu::Item*> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<const juce::PopupMenu::Item*> items;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.push_back (&it.getItem());
    return items;
}

} // namespace

TEST_F (PsgFixture, FourPanelsFitEverySizeAndEveryControlIsFoundWhereItIsDrawn)
{
    for (const auto size : { juce::Point<int> (1100, 740), juce::Point<int> (1200, 780), juce::Point<int> (1800, 1150) })
    {
        SCOPED_TRACE (size.toString());
        screen.setSize (size.x, size.y);

        for (int part = 0; part < PsgScreen::numParts; ++part)
        {
            SCOPED_TRACE (part);
            const auto panel = screen.getPartBounds (part);
            EXPECT_TRUE (screen.getLocalBounds().reduced (20).contains (panel));
            EXPECT_FALSE (panel.intersects (screen.getHintBounds()));
            if (part > 0)
            {
                // getBottom() is one past the last row, so the strict comparison demands a gap: a
                // panel ending at 200 needs the next to start at 201 or lower.
                EXPECT_GT (panel.getY(), screen.getPartBounds (part - 1).getBottom());
            }

            // The envelope has room to show its stairs, between the name column and the numbers.
            const auto envelope = screen.getEnvelopeBounds (part);
            EXPECT_GE (envelope.getWidth(), 150);
            EXPECT_TRUE (panel.contains (envelope));

            std::vector<std::pair<Rect, int>> items {
                { screen.getSoundBounds (part), PsgScreen::soundItem },
                { screen.getMuteBounds (part), PsgScreen::muteItem },
                { screen.getSoloBounds (part), PsgScreen::soloItem },
            };
            for (int control = 0; control < PsgScreen::numControlsOf (part); ++control)
            {
                // An item number is built in layers: part times partItemStride, plus control times
                // controlItemStride, plus the offset of the button or value. The part's share is
                // added in the hit test below.
                const auto base = control * PsgScreen::controlItemStride;
                items.push_back ({ screen.getStepperBounds (part, control, -1), base + PsgScreen::stepDownItem });
                items.push_back ({ screen.getStepperBounds (part, control, 1), base + PsgScreen::stepUpItem });
                items.push_back ({ screen.getValueBounds (part, control), base + PsgScreen::valueItem });
                EXPECT_FALSE (screen.getControlBounds (part, control).intersects (envelope)) << control;
            }
            for (const auto& [box, item] : items)
            {
                EXPECT_TRUE (panel.contains (box) && ! box.isEmpty()) << item;
                // Probing the centre also catches a box that is covered by another item there.
                EXPECT_EQ (screen.hitTestItem (box.getCentre()), part * PsgScreen::partItemStride + item);
            }
        }
    }

    // Only the noise has a type and a rate.
    EXPECT_EQ (PsgScreen::numControlsOf (0), (int) PsgScreen::noiseTypeControl);
    // Asking for a control the part lacks must give an empty rectangle.
    EXPECT_TRUE (screen.getControlBounds (2, PsgScreen::noiseRateControl).isEmpty());
    EXPECT_FALSE (screen.getControlBounds (3, PsgScreen::noiseRateControl).isEmpty());
}

TEST_F (PsgFixture, EachStepperChangesOnlyItsOwnSettingAndTheEndsHold)
{
    // The values leave room to step both ways, except release and noise rate, which sit at their
    // upper ends to show that one holds and the other wraps.
    PsgSound base;
    base.attack = 3;
    base.decay = 5;
    base.sustain = 4;
    base.release = 31;
    base.velocityPercent = 45;
    base.noiseRate = NoiseRate::tone3;

    const struct
    {
        int control, direction;
        std::function<void (PsgSound&)> expect;
    } cases[] = {
        { PsgScreen::attackControl, 1, [] (PsgSound& s) { s.attack = 4; } },
        { PsgScreen::decayControl, -1, [] (PsgSound& s) { s.decay = 4; } },
        { PsgScreen::sustainControl, 1, [] (PsgSound& s) { s.sustain = 3; } },   // up = louder
        { PsgScreen::releaseControl, 1, [] (PsgSound&) {} },                      // already the longest
        { PsgScreen::velocityControl, 1, [] (PsgSound& s) { s.velocityPercent = 50; } },
        { PsgScreen::velocityControl, -1, [] (PsgSound& s) { s.velocityPercent = 40; } },
        { PsgScreen::framesControl, 1, [] (PsgSound& s) { s.palFrames = true; } },
        { PsgScreen::noiseTypeControl, -1, [] (PsgSound& s) { s.noiseType = NoiseType::periodic; } },
        { PsgScreen::noiseRateControl, 1, [] (PsgSound& s) { s.noiseRate = NoiseRate::high; } },  // round
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (PsgScreen::controlName (c.control) + " " + juce::String (c.direction));
        // Starting again from base keeps the cases independent. There is no refresh before the
        // click, so the step must start from what the getter returns now.
        sounds[3] = base;
        soundWrites.clear();
        clickAt (screen.getStepperBounds (3, c.control, c.direction).getCentre());
        auto expected = base;
        c.expect (expected);
        EXPECT_EQ (sounds[3], expected);
        // A step that changes nothing must not write at all: release at 31 expects no entry, the
        // other cases exactly one.
        EXPECT_EQ (soundWrites.size(), expected == base ? 0u : 1u);
        EXPECT_EQ (sounds[0], performance::defaultPsgSound (0));
    }

    EXPECT_EQ (PsgScreen::valueText (base, PsgScreen::sustainControl), "-8");
    EXPECT_EQ (PsgScreen::valueText (base, PsgScreen::attackControl), "50");
    EXPECT_EQ (PsgScreen::valueText (base, PsgScreen::noiseRateControl), "TONE 3");
    EXPECT_EQ (PsgScreen::valueText (base, PsgScreen::velocityControl), "45 %");
}

TEST_F (PsgFixture, MuteSoloAndTheSoundMenuWriteThrough)
{
    // The solo mask goes 0x8, then 0x9, then back to 0x1 as the second click on part 3 clears its
    // bit. Mute on part 1 gives 0x2, and the four clicks make four writes.
    clickAt (screen.getMuteBounds (1).getCentre());
    clickAt (screen.getSoloBounds (3).getCentre());
    clickAt (screen.getSoloBounds (0).getCentre());
    clickAt (screen.getSoloBounds (3).getCentre());
    EXPECT_EQ (muted, 0x2);
    EXPECT_EQ (soloed, 0x1);
    EXPECT_EQ (mixWrites, 4);

    // The menu lists the built-in sounds; a tone takes a noise preset's envelope, not its noise.
    const auto menu = screen.soundMenu (0);
    const auto items = itemsOf (menu);
    ASSERT_EQ (items.size(), (size_t) performance::numPsgPresets);
    EXPECT_EQ (items[0]->text, "Organ");
    EXPECT_TRUE (items[0]->isTicked);
    // Runs the item's action directly, since no menu is opened here. The tone keeps the default
    // noise fields, so the result no longer equals the preset and its name becomes CUSTOM.
    items[7]->action(); // Periodic bass
    auto expected = performance::psgPresets()[7].sound;
    expected.noiseType = PsgSound {}.noiseType;
    expected.noiseRate = PsgSound {}.noiseRate;
    EXPECT_EQ (sounds[0], expected);
    EXPECT_EQ (PsgScreen::soundName (sounds[0]), "CUSTOM");

    const auto noiseMenu = screen.soundMenu (3);
    const auto noiseItems = itemsOf (noiseMenu);
    ASSERT_EQ (noiseItems.size(), (size_t) performance::numPsgPresets);
    EXPECT_EQ (noiseItems[7]->text, "Periodic bass");
    noiseItems[7]->action();
    EXPECT_EQ (sounds[3], performance::psgPresets()[7].sound);
    EXPECT_EQ (PsgScreen::soundName (sounds[3]), "PERIODIC BASS");
    // Part 4 is past the last one and must give an empty menu.
    EXPECT_EQ (screen.soundMenu (4).getNumItems(), 0);
}

TEST (PsgScreenCurve, TheEnvelopeStepsOncePerFrameAndEndsSilent)
{
    // The organ: full while held, then its release to silence.
    const auto organ = PsgScreen::envelopeCurve (PsgSound {});
    // Must stop the test on failure: with a key-up at frame 0 the loop below would check nothing.
    ASSERT_GT (organ.keyUpFrame, 0);
    for (int f = 0; f < organ.keyUpFrame; ++f)
        EXPECT_EQ (organ.attenuation[(size_t) f], 0) << f;
    EXPECT_EQ (organ.attenuation.back(), performance::psgSilent);

    // A swell rises from silence a little each frame, never by more than its share.
    const auto swell = PsgScreen::envelopeCurve (performance::psgPresets()[2].sound);
    const auto riseFrames = performance::psgStageFrames (performance::psgPresets()[2].sound.attack);
    EXPECT_GT (swell.attenuation.front(), 10);
    EXPECT_EQ (swell.attenuation[(size_t) riseFrames + 1], 0);
    // Attenuation counts downwards to full level at 0, so a value that never grows means the
    // volume never dips during the rise. Equal neighbours are allowed.
    for (size_t f = 1; f < (size_t) riseFrames; ++f)
        EXPECT_LE (swell.attenuation[f], swell.attenuation[f - 1]) << f;

    // The hi-hat dies away while the key is still down; at 50 Hz it takes the same frames.
    auto hat = performance::psgPresets()[4].sound;
    const auto ntsc = PsgScreen::envelopeCurve (hat);
    // keyUpFrame - 1 is the last frame with the key held, so silence here comes from the decay and
    // not from the release.
    EXPECT_EQ (ntsc.attenuation[(size_t) ntsc.keyUpFrame - 1], performance::psgSilent);
    hat.palFrames = true;
    EXPECT_EQ (PsgScreen::envelopeCurve (hat).attenuation, ntsc.attenuation);
}

TEST_F (PsgFixture, DrawsEveryPartItsStairsAndSaysWhenThePsgIsOff)
{
    sounding = 0x1;
    screen.refresh();
    auto image = paintComponent (screen);
    EXPECT_FALSE (boundsWhere (image, { 30, 14, 200, 32 }, isBright).isEmpty()) << "title";
    // The ceiling on blue keeps white text from passing as amber.
    const auto amber = [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() > 120 && c.getGreen() < 200 && c.getBlue() < 120; };
    for (int part = 0; part < PsgScreen::numParts; ++part)
    {
        EXPECT_FALSE (boundsWhere (image, screen.getNameBounds (part).withWidth (150), isBright).isEmpty()) << part;
        // Leaves out the outer 4 pixels, so colour on the box's edge cannot stand in for the
        // stairs.
        EXPECT_FALSE (boundsWhere (image, screen.getEnvelopeBounds (part).reduced (4), amber).isEmpty()) << part;
    }

    // The hint line turns yellow when the PSG is off.
    const auto yellow = [] (juce::Colour c) { return c.getRed() > 190 && c.getGreen() > 140 && c.getBlue() < 90; };
    // Checked first with the PSG on, so that yellow found later can only come from switching it
    // off.
    EXPECT_TRUE (boundsWhere (image, screen.getHintBounds(), yellow).isEmpty());
    settings.psg = false;
    screen.refresh();
    image = paintComponent (screen);
    EXPECT_FALSE (boundsWhere (image, screen.getHintBounds(), yellow).isEmpty());

    // The key must be reported as handled and must call onClose exactly once.
    EXPECT_TRUE (screen.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closeCalls, 1);
}
