/*
 * Shows the MIDI channels with their programs, names, mute and solo switches, and the load on the
 * sound chips' voices. refresh() collects the state through the Access callbacks into one
 * snapshot, and painting reads only that snapshot. A click is turned into an item number by
 * hitTestContent, decoded by contentClicked, and sent out through writeMix, which then reads the
 * state back. Painting, hit testing and tooltips share the same bounds functions, computed from
 * the current size, so they stay in step. The Access callbacks may be empty and are checked before
 * use.
 */
#include "GmScreen.h"

#include "BrakkaLedButton.h"
#include "PixelFont.h"
#include "RetroPalette.h"

namespace retro
{

namespace
{

// The bands are stacked by fixed tops in pixels: bank 56 to 78, hint 84 to 106, voices 116 to 162,
// then the channels from 176 down to the footer strip. Making one taller means moving those below
// it.
constexpr int bankTop = 56;
constexpr int hintTop = 84;
constexpr int lineHeight = 22;
constexpr int voicesTop = 116;
constexpr int voicesHeight = 46;
constexpr int channelsTop = 176;
constexpr int bottomMargin = 34; // the footer strip, where the editor says how a bank load went
constexpr int columnGap = 16;
constexpr int rowGap = 8;
constexpr int rowPadding = 8;
constexpr int numberWidth = 40;
constexpr int lampSize = 16;
constexpr int maxToggleSize = 36;
constexpr int voicesLabelWidth = 200;
constexpr int maxVoicePitch = 64;
constexpr int voiceGroupGap = 40;
constexpr int voiceGroupLabelGap = 10;

// The wide window has room for the larger text; the default one fits sixteen names at scale 2.
constexpr int largeTextColumnWidth = 760;
// Both the width and the height limit must be met before textScale() picks the larger text.
constexpr int largeTextRowHeight = 72;

} // namespace

//==============================================================================
GmScreen::GmScreen (Access screenAccess)
    : OverlayFrame ("GENERAL MIDI", refreshIntervalMs),
      access (std::move (screenAccess))
{
    // The character is given as UTF-8 bytes through CharPointer_UTF8, because a juce::String made
    // from a plain char pointer expects ASCII.
    const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
    addHeaderButton ("BUILT-IN", 172, [this] { useBuiltIn(); });
    addHeaderButton ("OPEN BANK" + ellipsis, 208, [this] { openBank(); });
    // Switched off by hand because refresh() returns early when the first snapshot equals the
    // initial one, and then never reaches its own call for this button.
    setHeaderButtonEnabled (builtInButton, false);
    refresh();
}

GmScreen::~GmScreen() = default;

// Channels count from 0 inside and from 1 on screen, so channel 0 reads "1". Out-of-range channels
// give an empty text.
juce::String GmScreen::channelText (int channel)
{
    return juce::isPositiveAndBelow (channel, numChannels) ? juce::String (channel + 1) : juce::String();
}

// The percussion channel shows KIT whatever its program is. Elsewhere program 0 reads "001" and
// 127 reads "128"; the padding keeps the column even.
juce::String GmScreen::programText (int channel, int program)
{
    if (channel == percussionChannel)
        return "KIT";
    return juce::String (juce::jlimit (0, 127, program) + 1).paddedLeft ('0', 3);
}

// Numbering restarts for the second group: with six FM voices, voice 5 is "FM 6" and voice 6 is
// "PSG 1".
juce::String GmScreen::voiceName (int voice)
{
    if (! juce::isPositiveAndBelow (voice, numVoices))
        return {};
    return voice < numFmVoices ? "FM " + juce::String (voice + 1) : "PSG " + juce::String (voice - numFmVoices + 1);
}

// Takes what follows the last space, so "PSG 2" gives "2". It relies on voiceName keeping a space
// before the number.
juce::String GmScreen::voiceNumber (int voice)
{
    return voiceName (voice).fromLastOccurrenceOf (" ", false, false);
}

// One bit stands for one voice, and bits above the ninth are ignored: 0x47 has four bits set and
// counts as 4. The mask is a literal, so it has to change together with numVoices.
juce::String GmScreen::voicesText (uint16_t busy)
{
    return "VOICES " + juce::String (juce::countNumberOfBits ((juce::uint32) (busy & 0x1ffu))) + "/" + juce::String (numVoices);
}

// An empty name stands for the built-in map. refresh(), useBuiltIn() and paintContent() use the
// same convention.
juce::String GmScreen::bankText (const juce::String& bankName)
{
    return bankName.isEmpty() ? juce::String ("BUILT-IN GM MAP") : "BANK " + toPixelCase (bankName);
}

// Voices count from 0, so 5 is FM 6, given up to drums, and 2 is FM 3, given up to the special
// channel 3 mode. The PSG group depends on its own setting. The other FM voices are available, and
// numbers outside the range are not.
bool GmScreen::voiceAvailable (const performance::Settings& settings, int voice) noexcept
{
    if (voice == 5)
        return ! settings.drums;
    if (voice == 2)
        return ! settings.ch3Special;
    if (voice >= numFmVoices)
        return settings.psg && voice < numVoices;
    return voice >= 0;
}

//==============================================================================
void GmScreen::refresh()
{
    // The snapshot is completed before it is compared. A missing callback leaves a neutral value
    // such as 0 or an empty text, so the screen also works with an empty Access.
    Shown latest;
    for (int channel = 0; channel < numChannels; ++channel)
    {
        latest.programs[(size_t) channel] = access.program ? juce::jlimit (0, 127, access.program (channel)) : 0;
        latest.names[(size_t) channel] = access.soundName ? access.soundName (channel) : juce::String();
    }
    latest.sounding = access.sounding ? access.sounding() : uint16_t { 0 };
    // Masked here as well, so that a change in unused bits does not count as a difference and
    // cause a repaint.
    latest.busy = access.busyVoices ? (uint16_t) (access.busyVoices() & 0x1ffu) : uint16_t { 0 };
    latest.muted = access.muted ? access.muted() : uint16_t { 0 };
    latest.soloed = access.soloed ? access.soloed() : uint16_t { 0 };
    latest.bankName = access.bankName ? access.bankName() : juce::String();
    if (access.settings)
        latest.settings = access.settings();

    // An unchanged snapshot costs no repaint, which lets the click handlers call refresh() both
    // before and after a change.
    if (latest == shown)
        return;

    shown = std::move (latest);
    setHeaderButtonEnabled (builtInButton, shown.bankName.isNotEmpty());
    repaint();
}

// Sends both masks together and then reads them back, so the screen shows what the callbacks
// report rather than what was asked for.
void GmScreen::writeMix (uint16_t muted, uint16_t soloed)
{
    if (access.setMix)
        access.setMix (muted, soloed);
    refresh();
}

// Refreshes first so that the flip starts from the current masks; an old snapshot would undo a
// mute set elsewhere in the meantime. Channel 2 flips bit 0x0004, turning 0x0005 into 0x0001.
void GmScreen::toggleMute (int channel)
{
    refresh();
    if (juce::isPositiveAndBelow (channel, numChannels))
        writeMix ((uint16_t) (shown.muted ^ (1u << channel)), shown.soloed);
}

// Works like toggleMute with the mute mask passed through unchanged. Each bit flips on its own, so
// several channels can be soloed together.
void GmScreen::toggleSolo (int channel)
{
    refresh();
    if (juce::isPositiveAndBelow (channel, numChannels))
        writeMix (shown.muted, (uint16_t) (shown.soloed ^ (1u << channel)));
}

// If the callback returns before a bank is in place, this refresh shows no change and a later one
// picks up the name.
void GmScreen::openBank()
{
    if (access.openBank)
        access.openBank();
    refresh();
}

// The first refresh makes the test below use the current bank name, so nothing is called when the
// built-in map is already in use.
void GmScreen::useBuiltIn()
{
    refresh();
    if (shown.bankName.isNotEmpty() && access.useBuiltIn)
        access.useBuiltIn();
    refresh();
}

//==============================================================================
juce::Rectangle<int> GmScreen::getBankBounds() const
{
    return { contentLeft, bankTop, juce::jmax (0, getWidth() - 2 * contentLeft), lineHeight };
}

juce::Rectangle<int> GmScreen::getHintBounds() const
{
    return getBankBounds().withY (hintTop);
}

juce::Rectangle<int> GmScreen::getVoicesBounds() const
{
    return { contentLeft, voicesTop, juce::jmax (0, getWidth() - 2 * contentLeft), voicesHeight };
}

juce::Rectangle<int> GmScreen::getVoiceLampBounds (int voice) const
{
    if (! juce::isPositiveAndBelow (voice, numVoices))
        return {};

    // Two groups, one per chip, each named once: FM 1 2 3 4 5 6, PSG 1 2 3.
    const auto strip = getVoicesBounds().withTrimmedLeft (12 + voicesLabelWidth).withTrimmedRight (12);
    const auto fmLabel = pixelTextWidth ("FM", 2) + voiceGroupLabelGap;
    const auto psgLabel = pixelTextWidth ("PSG", 2) + voiceGroupLabelGap;
    // The space left after both labels and the gap is shared out evenly: 540 pixels give a pitch
    // of 60, while 900 would give 100 and is held at 64 so the lamps stay together.
    const auto pitch = juce::jmin (maxVoicePitch, (strip.getWidth() - fmLabel - psgLabel - voiceGroupGap) / numVoices);
    // Voices of the second group are pushed right by the gap and their own label, which drawVoices
    // places in the space kept free here.
    const auto x = strip.getX() + fmLabel + voice * pitch + (voice >= numFmVoices ? voiceGroupGap + psgLabel : 0);
    return { x, strip.getCentreY() - lampSize / 2, lampSize, lampSize };
}

juce::Rectangle<int> GmScreen::getChannelBounds (int channel) const
{
    if (! juce::isPositiveAndBelow (channel, numChannels))
        return {};

    // The gaps are taken off before dividing, and the division drops the remainder, so a few
    // pixels may stay unused at the right and bottom. A window too small for the margins gives
    // empty rows, which the functions below test for.
    const auto width = juce::jmax (0, (getWidth() - 2 * contentLeft - columnGap * (columns - 1)) / columns);
    const auto height = juce::jmax (0, (getHeight() - channelsTop - bottomMargin - rowGap * (rowsPerColumn - 1)) / rowsPerColumn);
    // Channels run down a column before moving to the next. With 8 rows per column, channel 10
    // would be in column 1, row 2.
    const auto column = channel / rowsPerColumn;
    const auto row = channel % rowsPerColumn;
    return { contentLeft + column * (width + columnGap), channelsTop + row * (height + rowGap), width, height };
}

int GmScreen::textScale() const noexcept
{
    // Channel 0 stands for all rows because they share one size. A row of 760 x 72 gets scale 3,
    // and 760 x 71 gets scale 2.
    const auto r = getChannelBounds (0);
    return r.getWidth() >= largeTextColumnWidth && r.getHeight() >= largeTextRowHeight ? 3 : 2;
}

juce::Rectangle<int> GmScreen::getChannelLampBounds (int channel) const
{
    const auto r = getChannelBounds (channel);
    // The row is laid out from the left as number, lamp, program and name. The lamp starts 56
    // pixels in (8 + 40 + 8) and ends at 72, which puts the program at 84.
    return r.isEmpty() ? r : juce::Rectangle<int> (r.getX() + rowPadding + numberWidth + 8, r.getCentreY() - lampSize / 2, lampSize, lampSize);
}

juce::Rectangle<int> GmScreen::getProgramBounds (int channel) const
{
    const auto r = getChannelBounds (channel);
    if (r.isEmpty())
        return {};

    const auto left = getChannelLampBounds (channel).getRight() + 12;
    // The width is measured on a fixed three-digit sample rather than the actual program, so the
    // names start at the same x within a column.
    return { left, r.getY(), pixelTextWidth ("128", textScale()) + 4, r.getHeight() };
}

juce::Rectangle<int> GmScreen::getSoloBounds (int channel) const
{
    const auto r = getChannelBounds (channel);
    if (r.isEmpty())
        return {};

    // The switch is 12 pixels lower than its row, up to a limit: a 72-pixel row gives 36 and a
    // 40-pixel row gives 28. A row of 12 or less gives an empty box that takes no clicks.
    const auto size = juce::jlimit (0, maxToggleSize, r.getHeight() - 12);
    return { r.getRight() - rowPadding - size, r.getCentreY() - size / 2, size, size };
}

juce::Rectangle<int> GmScreen::getMuteBounds (int channel) const
{
    const auto solo = getSoloBounds (channel);
    // An empty box is returned in place, so it keeps its x, which getNameBounds uses as its right
    // limit.
    return solo.isEmpty() ? solo : solo.translated (-(solo.getWidth() + 8), 0);
}

juce::Rectangle<int> GmScreen::getNameBounds (int channel) const
{
    const auto program = getProgramBounds (channel);
    if (program.isEmpty())
        return {};

    const auto left = program.getRight() + 12;
    // The name gets whatever is left between the program and the mute switch, and no width at all
    // if they meet.
    return { left, program.getY(), juce::jmax (0, getMuteBounds (channel).getX() - 12 - left), program.getHeight() };
}

int GmScreen::channelAt (juce::Point<int> position) const
{
    for (int channel = 0; channel < numChannels; ++channel)
        if (getChannelBounds (channel).contains (position))
            return channel;
    // Reached for points outside the rows, including the gaps between them.
    return -1;
}

int GmScreen::hitTestContent (juce::Point<int> position) const
{
    // Only mute and solo take clicks: a channel's program is the MIDI's to choose.
    const auto channel = channelAt (position);
    if (channel < 0)
        return hoverNothing;
    // The item packs the channel and the switch into one number, which contentClicked takes apart
    // by division and remainder. muteItem and soloItem must therefore stay below
    // channelItemStride.
    if (getMuteBounds (channel).contains (position))
        return channel * channelItemStride + muteItem;
    if (getSoloBounds (channel).contains (position))
        return channel * channelItemStride + soloItem;
    return hoverNothing;
}

juce::String GmScreen::getTooltipAt (juce::Point<int> position) const
{
    if (getOpenBankButtonBounds().contains (position))
        return tips[(size_t) openBankTip].text;
    if (getBuiltInButtonBounds().contains (position))
        return tips[(size_t) builtInTip].text;
    if (getBankBounds().contains (position))
        return tips[(size_t) bankTip].text;
    if (getVoicesBounds().contains (position))
        return tips[(size_t) voicesTip].text;

    const auto channel = channelAt (position);
    if (channel < 0)
        return {};
    // The switches lie inside the channel's row, so they must be tested before the general channel
    // tip.
    if (getMuteBounds (channel).contains (position))
        return tips[(size_t) muteTip].text;
    if (getSoloBounds (channel).contains (position))
        return tips[(size_t) soloTip].text;
    return tips[(size_t) channelTip].text;
}

//==============================================================================
void GmScreen::contentClicked (int item, const juce::MouseEvent&)
{
    const auto channel = item / channelItemStride;
    if (item % channelItemStride == muteItem)
        toggleMute (channel);
    else if (item % channelItemStride == soloItem)
        toggleSolo (channel);
}

//==============================================================================
void GmScreen::paintContent (juce::Graphics& g)
{
    const auto bank = getBankBounds();
    drawPixelText (g, fitted (bankText (shown.bankName), 2, bank.getWidth()), bank, 2,
                   shown.bankName.isEmpty() ? mutedLavender() : barAmber(), juce::Justification::centredLeft, true);

    // Outside GM mode the hint line tells how to get there and turns yellow, and drawChannel dims
    // the channel numbers and names.
    const auto hint = shown.gmOn() ? "16 MIDI CHANNELS SHARE THE VOICES, EACH WITH ITS PROGRAM; MIDI 10 IS PERCUSSION"
                                   : "THIS VIEW PLAYS IN GM MODE: CHOOSE GM IN THE MODE ROW OF THE PERFORMANCE SCREEN";
    drawPixelText (g, fitted (hint, 2, getHintBounds().getWidth()), getHintBounds(), 2,
                   shown.gmOn() ? mutedLavender() : highlightYellow(), juce::Justification::centredLeft, true);

    drawVoices (g);

    for (int channel = 0; channel < numChannels; ++channel)
        drawChannel (g, channel);
}

void GmScreen::drawVoices (juce::Graphics& g)
{
    const auto r = getVoicesBounds();
    if (r.isEmpty())
        return;

    g.setColour (retroBlack.withAlpha ((juce::uint8) 0x99));
    g.fillRect (r);
    g.setColour (frameGrey());
    g.drawRect (r, 2);

    drawPixelText (g, voicesText (shown.busy), r.withTrimmedLeft (12).withWidth (voicesLabelWidth), 3, retroWhite,
                   juce::Justification::centredLeft, true);

    // Each label is placed leftwards from the first lamp of its group. Its scale and gap must
    // match those in getVoiceLampBounds, or it will not fit the space reserved there.
    for (const auto& [first, name] : { std::pair { 0, "FM" }, std::pair { numFmVoices, "PSG" } })
    {
        const auto width = pixelTextWidth (name, 2);
        drawPixelText (g, name, { getVoiceLampBounds (first).getX() - voiceGroupLabelGap - width, r.getY(), width, r.getHeight() }, 2,
                       mutedLavender(), juce::Justification::centredLeft, true);
    }

    for (int voice = 0; voice < numVoices; ++voice)
    {
        const auto lamp = getVoiceLampBounds (voice);
        // Availability changes only how the number is drawn. The lamp follows the busy bit alone,
        // so a voice lent to drums can still light up.
        const auto available = voiceAvailable (shown.settings, voice);
        drawLed (g, lamp.toFloat(), BrakkaLedButton::lampColour (((shown.busy >> voice) & 1u) != 0, false));
        drawPixelText (g, voiceNumber (voice), { lamp.getRight() + 6, r.getY(), pixelTextWidth ("9", 2) + 4, r.getHeight() }, 2,
                       available ? retroWhite : frameGrey(), juce::Justification::centredLeft, available);
    }
}

void GmScreen::drawChannel (juce::Graphics& g, int channel)
{
    const auto r = getChannelBounds (channel);
    if (r.isEmpty())
        return;

    // Must be built the same way as in hitTestContent, as it is compared with the hovered item
    // below.
    const auto base = channel * channelItemStride;
    const auto hoverItem = getHoverItem();
    const auto scale = textScale();
    const auto muted = ((shown.muted >> channel) & 1u) != 0;
    const auto soloed = ((shown.soloed >> channel) & 1u) != 0;
    // Any solo dims the channels without one: with soloed at 0x0002, channel 1 stays bright and
    // channel 0 is dimmed. A channel that is both muted and soloed is dimmed too.
    const auto dimmed = muted || (shown.soloed != 0 && ! soloed) || ! shown.gmOn();

    g.setColour (retroBlack.withAlpha ((juce::uint8) 0x99));
    g.fillRect (r);
    g.setColour (frameGrey());
    g.drawRect (r, 2);

    const juce::Rectangle<int> number { r.getX() + rowPadding, r.getY(), numberWidth, r.getHeight() };
    drawPixelText (g, channelText (channel), number, 3, dimmed ? frameGrey().brighter (0.4f) : retroWhite,
                   juce::Justification::centredRight, true);
    // The lamp ignores dimming, so a muted channel still lights when its sounding bit is set.
    drawLed (g, getChannelLampBounds (channel).toFloat(), BrakkaLedButton::lampColour (((shown.sounding >> channel) & 1u) != 0, false));

    drawPixelText (g, programText (channel, shown.programs[(size_t) channel]), getProgramBounds (channel), scale,
                   channel == percussionChannel ? barAmber() : mutedLavender(), juce::Justification::centredLeft, true);

    const auto name = getNameBounds (channel);
    const auto text = shown.names[(size_t) channel].isEmpty() ? juce::String ("-") : toPixelCase (shown.names[(size_t) channel]);
    drawPixelText (g, fitted (text, scale, name.getWidth()), name, scale, dimmed ? frameGrey().brighter (0.4f) : retroWhite,
                   juce::Justification::centredLeft, true);

    // A lit switch is filled, with its letter in black. Hovering takes over the frame colour in
    // both states but changes the letter only while the switch is off, so the letter stays
    // readable on the fill.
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
        drawPixelText (g, letter, box, 3, on ? retroBlack : over ? highlightYellow() : mutedLavender(),
                       juce::Justification::centred, ! on);
    };
    // The two switches are drawn independently, so both can be lit on one channel.
    drawToggle (getMuteBounds (channel), "M", muted, muteItem, muteRed());
    drawToggle (getSoloBounds (channel), "S", soloed, soloItem, highlightYellow());
}

} // namespace retro
