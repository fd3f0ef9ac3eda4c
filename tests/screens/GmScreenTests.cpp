/*
 * Checks a General MIDI screen that reaches its data through a set of callbacks for programs,
 * sound names, mute and solo masks, the bank and the settings. The fixture answers those callbacks
 * from its own members, so a click travels through the screen into a member and comes back when
 * the screen reads again. A member changed by a test shows up after refresh, while a click has to
 * work from the present values even without one. Channels and voices are counted from 0 and
 * carried as bits in 16-bit masks, with bit 9 for MIDI channel 10, the drums. Layout and hit
 * testing run at three window sizes, and lamps and texts are checked on a painted image.
 */
#include "GmScreen.h"
#include "PixelFont.h"
#include "ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using retro::GmScreen;
using namespace screentest;

namespace
{

// A screen over a stand-in for the processor: what the setters write is what the getters read
// next, as with the processor's atomics. GM mode is on with the PSG, the drums off.
struct GmFixture : public ::testing::Test
{
    // Fills the members before the first refresh, since that is when the screen copies them.
    GmFixture()
    {
        // Spreads the programs out so that no two channels share one: channel 1 gets 8 and channel
        // 15 gets 120, still within MIDI's 0 to 127.
        for (int channel = 0; channel < GmScreen::numChannels; ++channel)
            programs[(size_t) channel] = channel * 8;
        settings.mode = performance::Mode::gm;
        settings.psg = true;
        screen.onClose = [this] { ++closeCalls; };
        screen.setSize (1200, 780);
        screen.refresh();
    }

    // Builds the callbacks the screen is constructed with. They capture this and look at the
    // members when called, so a later change to a member is seen by the next read.
    GmScreen::Access access()
    {
        GmScreen::Access a;
        a.program = [this] (int channel) { return programs[(size_t) channel]; };
        a.soundName = [] (int channel) { return channel == 9 ? juce::String ("FM drums") : "Sound " + juce::String (channel + 1); };
        a.sounding = [this] { return sounding; };
        a.busyVoices = [this] { return busy; };
        a.muted = [this] { return muted; };
        a.soloed = [this] { return soloed; };
        // Both masks arrive in one call, even when a click changes just one of them. The pair is
        // logged before it is stored, which lets a test check the number of writes as well as the
        // result.
        a.setMix = [this] (uint16_t m, uint16_t s) { mixWrites.push_back ({ m, s }); muted = m; soloed = s; };
        a.bankName = [this] { return bank; };
        a.openBank = [this] { ++bankOpens; };
        a.useBuiltIn = [this] { ++builtInCalls; bank = {}; };
        a.settings = [this] { return settings; };
        return a;
    }

    // Sends press and release at the same point, a whole click, so a test does not depend on which
    // of the two the screen acts on.
    void clickAt (juce::Point<int> p)
    {
        screen.mouseDown (mouseAt (screen, p.x, p.y));
        screen.mouseUp (mouseAt (screen, p.x, p.y));
    }

    std::array<int, GmScreen::numChannels> programs {};
    // One bit per voice in busy and one bit per channel in the other three.
    uint16_t sounding = 0, busy = 0, muted = 0, soloed = 0;
    juce::String bank;
    performance::Settings settings;
    std::vector<std::pair<uint16_t, uint16_t>> mixWrites;
    int bankOpens = 0, builtInCalls = 0, closeCalls = 0;
    // Comes last because access() captures this and the callbacks read the members above, which
    // must exist before the screen and outlive it.
    GmScreen screen { access() };
};

// The mean brightness of a lamp as painted.
float brightness (const juce::Image& image, Rect lamp)
{
    // Averages over the rectangle's pixels. The jmax keeps an empty rectangle from dividing by
    // zero, so it gives 0.
    auto sum = 0.0f;
    for (int y = lamp.getY(); y < lamp.getBottom(); ++y)
        for (int x = lamp.getX(); x < lamp.getRight(); ++x)
            sum += image.getPixelAt (x, y).getBrightness();
    return sum / (float) juce::jmax (1, lamp.getWidth() * lamp.getHeight());
}

} // namespace

TEST_F (GmFixture, SixteenChannelsAndNineVoicesFitEverySizeAndEveryToggleIsFoundWhereItIsDrawn)
{
    for (const auto size : { juce::Point<int> (1100, 740), juce::Point<int> (1200, 780), juce::Point<int> (1800, 1150) })
    {
        SCOPED_TRACE (size.toString());
        screen.setSize (size.x, size.y);
        // The rows must keep a margin of 20 pixels to the window's edge at the three sizes.
        const auto window = screen.getLocalBounds().reduced (20);

        // The header's buttons stay clear of the title; the lines and the voices clear of each other.
        EXPECT_GT (screen.getOpenBankButtonBounds().getX(), 30 + retro::pixelTextWidth ("GENERAL MIDI", 4));
        EXPECT_LT (screen.getOpenBankButtonBounds().getRight(), screen.getBuiltInButtonBounds().getX());
        EXPECT_LT (screen.getBankBounds().getBottom(), screen.getHintBounds().getY());
        EXPECT_LT (screen.getHintBounds().getBottom(), screen.getVoicesBounds().getY());
        for (int voice = 0; voice < GmScreen::numVoices; ++voice)
        {
            EXPECT_TRUE (screen.getVoicesBounds().reduced (2).contains (screen.getVoiceLampBounds (voice))) << voice;
            if (voice > 0)
            {
                // More than 24 pixels must stay free between one voice lamp and the next.
                EXPECT_GT (screen.getVoiceLampBounds (voice).getX(), screen.getVoiceLampBounds (voice - 1).getRight() + 24);
            }
        }

        for (int channel = 0; channel < GmScreen::numChannels; ++channel)
        {
            SCOPED_TRACE (channel);
            const auto row = screen.getChannelBounds (channel);
            EXPECT_TRUE (window.contains (row));
            EXPECT_GT (row.getY(), screen.getVoicesBounds().getBottom());
            // Goes from a point back to the channel, the reverse of getChannelBounds, so the two
            // must share one layout.
            EXPECT_EQ (screen.channelAt (row.getCentre()), channel);
            // Two columns of eight, MIDI 1-8 on the left.
            EXPECT_EQ (row.getX() > screen.getWidth() / 2, channel >= GmScreen::rowsPerColumn);
            EXPECT_GE (screen.getNameBounds (channel).getWidth(), 200) << "room for a program's name";
            for (const auto& box : { screen.getChannelLampBounds (channel), screen.getProgramBounds (channel),
                                     screen.getNameBounds (channel), screen.getMuteBounds (channel), screen.getSoloBounds (channel) })
                EXPECT_TRUE (row.contains (box) && ! box.isEmpty()) << box.toString();

            // An item number packs the channel and the kind of toggle together: channel times the
            // stride, plus muteItem or soloItem. The name is not clickable and gives hoverNothing.
            EXPECT_EQ (screen.hitTestItem (screen.getMuteBounds (channel).getCentre()), channel * GmScreen::channelItemStride + GmScreen::muteItem);
            EXPECT_EQ (screen.hitTestItem (screen.getSoloBounds (channel).getCentre()), channel * GmScreen::channelItemStride + GmScreen::soloItem);
            EXPECT_EQ (screen.hitTestItem (screen.getNameBounds (channel).getCentre()), GmScreen::hoverNothing);
        }
    }
}

TEST_F (GmFixture, MuteAndSoloWriteTheirChannelsBits)
{
    // The clicks run in order on the same screen, so the masks in a row are the state after all
    // clicks so far. Channel 9 is bit 0x0200. Muting channel 15 adds 0x8000 to the 0x0001 left by
    // the first click, which gives 0x8001.
    const struct
    {
        int channel;
        bool solo;
        uint16_t muted, soloed;
    } clicks[] = {
        { 0, false, 0x0001, 0x0000 },
        { 9, true, 0x0001, 0x0200 },   // MIDI 10, the drums
        { 15, false, 0x8001, 0x0200 }, // the second column
        { 0, false, 0x8000, 0x0200 },  // again: off
        { 9, true, 0x8000, 0x0000 },
    };

    for (const auto& c : clicks)
    {
        SCOPED_TRACE (juce::String (c.channel) + (c.solo ? " solo" : " mute"));
        const auto before = mixWrites.size();
        clickAt ((c.solo ? screen.getSoloBounds (c.channel) : screen.getMuteBounds (c.channel)).getCentre());
        // A click must write exactly once. The assert also stops the test before back() could be
        // called on an empty vector.
        ASSERT_EQ (mixWrites.size(), before + 1);
        EXPECT_EQ (mixWrites.back(), std::make_pair (c.muted, c.soloed));
        EXPECT_EQ (screen.getShown().muted, c.muted);
    }

    // A change made elsewhere (a project loaded) is kept by the next click.
    soloed = 0x0004;
    // There is no refresh after soloed changes, so the screen must fetch the masks at the click.
    // Channel 1 adds 0x0002 to 0x8000, giving 0x8002, and the solo bit 0x0004 survives.
    clickAt (screen.getMuteBounds (1).getCentre());
    EXPECT_EQ (mixWrites.back(), std::make_pair (uint16_t { 0x8002 }, uint16_t { 0x0004 }));
}

TEST_F (GmFixture, RowsAndLampsFollowTheProcessor)
{
    // Programs are stored from 0 and shown from 1, padded to three digits, so 127 reads 128.
    // Channel 9 shows KIT whatever its program.
    EXPECT_EQ (GmScreen::programText (0, 0), "001");
    EXPECT_EQ (GmScreen::programText (3, 127), "128");
    EXPECT_EQ (GmScreen::programText (9, 5), "KIT");
    EXPECT_EQ (GmScreen::voiceName (0), "FM 1");
    EXPECT_EQ (GmScreen::voiceName (8), "PSG 3");
    // Voices 0 to 5 are FM and 6 to 8 are PSG, so voice 7 is the second PSG voice.
    EXPECT_EQ (GmScreen::voiceNumber (7), "2");
    // 0x1c3 has bits 0, 1, 6, 7 and 8 set, five of the nine voices.
    EXPECT_EQ (GmScreen::voicesText (0x1c3), "VOICES 5/9");

    programs[4] = 41;
    sounding = 0x0210; // MIDI 5 and 10
    busy = 0x0041;     // FM 1 and PSG 1
    screen.refresh();
    EXPECT_EQ (screen.getShown().programs[4], 41);
    EXPECT_EQ (screen.getShown().names[9], "FM drums");
    EXPECT_EQ (screen.getShown().names[15], "Sound 16");

    const auto image = paintComponent (screen);
    EXPECT_FALSE (boundsWhere (image, { 30, 14, 300, 32 }, isBright).isEmpty()) << "title";
    for (int channel = 0; channel < GmScreen::numChannels; ++channel)
    {
        SCOPED_TRACE (channel);
        EXPECT_FALSE (boundsWhere (image, screen.getNameBounds (channel), isBright).isEmpty());
        const auto lit = brightness (image, screen.getChannelLampBounds (channel).reduced (3));
        const auto unlit = brightness (image, screen.getChannelLampBounds (channel == 4 ? 5 : 4).reduced (3));
        if (channel == 4 || channel == 9)
        {
            EXPECT_GT (lit, unlit + 0.1f);
        }
        else
        {
            EXPECT_LT (lit, brightness (image, screen.getChannelLampBounds (4).reduced (3)) - 0.1f);
        }
    }
    // Trims 3 pixels off each side so that the lamp's rim does not weigh on the average.
    const auto voiceLamp = [&] (int voice) { return brightness (image, screen.getVoiceLampBounds (voice).reduced (3)); };
    // Voices 0 and 6 are busy. Each is compared with a neighbour that is not, and the margin of
    // 0.1 keeps small drawing differences from passing as a glow.
    EXPECT_GT (voiceLamp (0), voiceLamp (1) + 0.1f);
    EXPECT_GT (voiceLamp (6), voiceLamp (5) + 0.1f);

    // Which voices GM mode may use follows the settings.
    EXPECT_TRUE (GmScreen::voiceAvailable (settings, 5));
    // The drums take voice 5, and with the PSG off voice 7 goes too, while voice 2 stays until
    // channel 3's special mode claims it.
    settings.drums = true;
    settings.psg = false;
    EXPECT_FALSE (GmScreen::voiceAvailable (settings, 5));
    EXPECT_FALSE (GmScreen::voiceAvailable (settings, 7));
    EXPECT_TRUE (GmScreen::voiceAvailable (settings, 2));
    settings.ch3Special = true;
    EXPECT_FALSE (GmScreen::voiceAvailable (settings, 2));
}

TEST_F (GmFixture, TheBankLineAndButtonsAndTheHintOutsideGmMode)
{
    // Orange through the CRT's glass, which darkens text near the top; lavender is never this warm.
    const auto amber = [] (juce::Colour c) { return c.getRed() > 140 && c.getRed() - c.getGreen() > 40 && c.getGreen() - c.getBlue() > 30; };
    // Picks out the hint line's colour. The low limit on blue keeps white and lavender text from
    // counting.
    const auto yellow = [] (juce::Colour c) { return c.getRed() > 190 && c.getGreen() > 140 && c.getBlue() < 90; };

    // The built-in map: nothing to go back to, so BUILT-IN is greyed and does nothing.
    EXPECT_EQ (GmScreen::bankText ({}), "BUILT-IN GM MAP");
    EXPECT_FALSE (screen.isHeaderButtonEnabled (GmScreen::builtInButton));
    // The click lands on the disabled button, and the count of 0 shows that the screen checks the
    // enabled state before calling back.
    clickAt (screen.getBuiltInButtonBounds().getCentre());
    EXPECT_EQ (builtInCalls, 0);
    auto image = paintComponent (screen);
    EXPECT_TRUE (boundsWhere (image, screen.getBankBounds(), amber).isEmpty());
    EXPECT_TRUE (boundsWhere (image, screen.getBuiltInButtonBounds().reduced (4), isBright).isEmpty());

    clickAt (screen.getOpenBankButtonBounds().getCentre());
    EXPECT_EQ (bankOpens, 1);

    // The name reaches the screen at the refresh, and bankText puts it in capitals behind the word
    // BANK.
    bank = "Sega Sounds";
    screen.refresh();
    EXPECT_EQ (GmScreen::bankText (bank), "BANK SEGA SOUNDS");
    EXPECT_TRUE (screen.isHeaderButtonEnabled (GmScreen::builtInButton));
    // Painted before the click below, which removes the bank again. The same image serves the hint
    // check further down, as the mode is still GM in it.
    image = paintComponent (screen);
    EXPECT_FALSE (boundsWhere (image, screen.getBankBounds(), amber).isEmpty());
    EXPECT_FALSE (boundsWhere (image, screen.getBuiltInButtonBounds().reduced (4), isBright).isEmpty());
    clickAt (screen.getBuiltInButtonBounds().getCentre());
    EXPECT_EQ (builtInCalls, 1);
    // No refresh is called after the click, so the screen itself must read the bank name again
    // once the callback has run.
    EXPECT_TRUE (screen.getShown().bankName.isEmpty());
    EXPECT_FALSE (screen.isHeaderButtonEnabled (GmScreen::builtInButton));

    // Outside GM mode the hint line says where to switch it on.
    EXPECT_TRUE (boundsWhere (image, screen.getHintBounds(), yellow).isEmpty());
    settings.mode = performance::Mode::multi;
    screen.refresh();
    EXPECT_FALSE (boundsWhere (paintComponent (screen), screen.getHintBounds(), yellow).isEmpty());

    // Pairs a place with the tip expected there. The tip's number goes into its text, so a place
    // that answers with another kind's tip fails.
    for (const auto& [where, kind] : { std::pair { screen.getOpenBankButtonBounds(), GmScreen::openBankTip },
                                       std::pair { screen.getBuiltInButtonBounds(), GmScreen::builtInTip },
                                       std::pair { screen.getBankBounds(), GmScreen::bankTip },
                                       std::pair { screen.getVoicesBounds(), GmScreen::voicesTip },
                                       std::pair { screen.getNameBounds (12), GmScreen::channelTip },
                                       std::pair { screen.getSoloBounds (3), GmScreen::soloTip } })
    {
        screen.getTip (kind).setTooltip ("tip " + juce::String ((int) kind));
        EXPECT_EQ (screen.getTooltipAt (where.getCentre()), "tip " + juce::String ((int) kind));
    }

    EXPECT_TRUE (screen.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (closeCalls, 1);
}
