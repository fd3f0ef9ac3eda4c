// The whole console from the editor, on the real processor: multi mode's parts behind the
// performance screen, WAV files dropped on the drum screen's pads, and VGM capture from the
// program box's menu.

#include "EditorTestSupport.h"

#include "FactoryPresets.h"
#include "PatchFile.h"
#include "PatchParameters.h"
#include "VgmCapture.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

using editortest::Fixture;
using editortest::plainValue;
using retro::PerformanceScreen;

namespace
{
// A scratch directory for one test, made on construction and deleted with its contents on
// destruction. Files made by sound() and wav(), and files a test adds under dir, last as long as
// this object, so a test keeps it in scope until its final check on them.
struct TempFolder
{
    // Supplies the unique path only. The directory is created at that path, where a temporary file
    // would otherwise go.
    juce::TemporaryFile holder;
    juce::File dir;

    TempFolder()
    {
        dir = holder.getFile();
        dir.createDirectory();
    }
    // The body runs before holder is destroyed, so the directory and its files are already gone
    // when holder's own destructor tries to delete that path. That destructor removes a single
    // file, not a filled directory.
    ~TempFolder() { dir.deleteRecursively(); }

    // Writes a factory program to disk in the dmp format, so a test can load it through the file
    // path and compare the result with programValue() for the same index. The index is not checked
    // against the size of the factory list.
    juce::File sound (int program, const char* name)
    {
        const auto out = patches::writePatchBytes (patches::Format::dmp, patches::patchFromFactory (factoryPresets[(size_t) program]));
        auto file = dir.getChildFile (name);
        file.replaceWithData (out.bytes.data(), out.bytes.size());
        return file;
    }

    // A short 16-bit mono decaying noise burst, as a drum sample would be.
    juce::File wav (const char* name)
    {
        auto file = dir.getChildFile (name);
        juce::AudioBuffer<float> buffer (1, 4410);
        // The fixed seed gives the same samples in each run. The loop scales them by a straight
        // ramp from 1 towards 0: sample 2205 of 4410 is at half level, and at 44100 Hz the burst
        // lasts a tenth of a second.
        juce::Random random (7);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (0, i, (random.nextFloat() * 2.0f - 1.0f) * (1.0f - (float) i / (float) buffer.getNumSamples()));
        juce::WavAudioFormat format;
        // The writer owns the output stream once it has been created. Its destructor finishes the
        // WAV header and closes the file, which happens as this method returns, so the caller gets
        // the path of a complete file.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format.createWriterFor (new juce::FileOutputStream (file), 44100.0, 1, 16, {}, 0));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()))
            ADD_FAILURE() << "could not write " << name;
        return file;
    }
};

// A program's value for a parameter id, as its sound sets it.
float programValue (int program, const juce::String& id)
{
    for (const auto& v : patches::patchToParameters (patches::patchFromFactory (factoryPresets[(size_t) program])))
        if (id == juce::String (v.id.c_str()))
            return v.value;
    // An unknown id fails the test but does not stop it; the 0 returned only lets the caller carry
    // on.
    ADD_FAILURE() << "no value for " << id;
    return 0.0f;
}

// Puts the processor into multi mode with the other settings at their defaults. The empty block
// matters: a test that skipped it would look at a console that had not yet taken the new mode.
void goMulti (Fixture& f)
{
    performance::Settings multi;
    multi.mode = performance::Mode::multi;
    f.processor->setPerformanceSettings (multi);
    editortest::processMidi (*f.processor, {}); // the console takes the settings at a block
}

// Finds a top-level item by its exact text, or returns null. The pointer leads into the menu
// itself, so the caller must keep the menu in a local variable while it uses the item. Texts are
// read as UTF-8 because the labels end in an ellipsis character, written as the bytes e2 80 a6.
const juce::PopupMenu::Item* menuItem (const juce::PopupMenu& menu, const char* utf8Text)
{
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().text == juce::String::fromUTF8 (utf8Text))
            return &it.getItem();
    return nullptr;
}

// Builds a fresh menu on each call, so the answer follows the console's current state and not that
// of a menu fetched earlier.
bool offers (EditorTestAccess& a, const char* utf8Text)
{
    const auto menu = a.programMenuItems();
    return menuItem (menu, utf8Text) != nullptr;
}

// A click on a part's row, away from its mute and solo boxes, as the mouse would make it.
void clickPart (PerformanceScreen& screen, int part)
{
    const auto r = screen.getPartRowBounds (part);
    screen.mouseDown (editortest::clickAt (screen, juce::Point<int> (r.getX() + 60, r.getCentreY()).toFloat()));
}

// The sample of parameters that stands for a whole sound when a part is compared with a factory
// program: two for the whole voice and four spread over operators 1, 2 and 4.
const char* const checkedIds[] = { "alg", "fb", "op1_tl", "op1_mul", "op2_ar", "op4_tl" };
} // namespace

TEST (EditorConsole, SelectingAPartFillsTheControlsAndAnEditStaysWithItsPart)
{
    Fixture f;
    auto a = f.access();
    goMulti (f);

    // Part 2 gets program 31 by a program change on its MIDI channel; part 1 keeps program 0.
    juce::MidiBuffer midi;
    // JUCE counts MIDI channels from 1 and programs from 0, so channel 2 reaches the part with
    // index 1, and 31 is used directly as an index into the factory programs.
    midi.addEvent (juce::MidiMessage::programChange (2, 31), 0);
    editortest::processMidi (*f.processor, midi);

    f.editor->keyPressed (juce::KeyPress ('p'));
    auto& screen = *a.performanceScreen();
    // Fatal on purpose: the row clicks below mean nothing if the screen is not showing the parts.
    ASSERT_TRUE (screen.isMulti());
    EXPECT_EQ (screen.getShownParts().names[1], f.processor->getProgramName (31));

    // Selecting the part has to move three things together: the processor's selected part, the
    // screen's highlight, and the parameters with the controls attached to them.
    clickPart (screen, 1);
    EXPECT_EQ (f.processor->getSelectedPart(), 1);
    EXPECT_EQ (screen.getShownParts().selected, 1);
    for (const auto* id : checkedIds)
        EXPECT_FLOAT_EQ (plainValue (*f.processor, id), programValue (31, id)) << id;
    EXPECT_EQ (a.algorithmSelector().getSelected(), (int) programValue (31, "alg"));
    // The knobs run in rows of three, AR D1R SL, D2R RR TL, KS MUL DT, so index 5 is TL and index
    // 7 is MUL. op (0) is operator 1.
    EXPECT_DOUBLE_EQ (a.op (0).knobs[5].slider.getValue(), programValue (31, "op1_tl"));
    EXPECT_DOUBLE_EQ (a.op (0).knobs[7].slider.getValue(), programValue (31, "op1_mul"));

    // An edit of a control, as a drag on the knob makes it: part 2's sound only.
    const auto edited = programValue (31, "op1_tl") == 40.0f ? 41.0 : 40.0;
    // The value is 40, or 41 if the program already has 40, so it differs from the current one and
    // the slider does send a change. The synchronous notification brings the change to the
    // parameter before the next line reads it.
    a.op (0).knobs[5].slider.setValue (edited, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (plainValue (*f.processor, "op1_tl"), (float) edited);

    // Back on the first part the controls must show program 0 unchanged, which proves that the
    // edit did not leak into it.
    clickPart (screen, 0);
    EXPECT_EQ (f.processor->getSelectedPart(), 0);
    for (const auto* id : checkedIds)
        EXPECT_FLOAT_EQ (plainValue (*f.processor, id), programValue (0, id)) << id;
    EXPECT_DOUBLE_EQ (a.op (0).knobs[5].slider.getValue(), programValue (0, "op1_tl"));

    // The second part must come back with its edited level, not a fresh copy of program 31, while
    // a parameter that was not edited still has the program's value.
    clickPart (screen, 1);
    EXPECT_DOUBLE_EQ (a.op (0).knobs[5].slider.getValue(), edited);
    EXPECT_FLOAT_EQ (plainValue (*f.processor, "op1_mul"), programValue (31, "op1_mul"));
}

TEST (EditorConsole, TheRowsOfMultiModeSetTheSelectedPartInTheProcessor)
{
    Fixture f;
    auto a = f.access();
    goMulti (f);
    f.editor->keyPressed (juce::KeyPress ('p'));
    auto& screen = *a.performanceScreen();
    // The voice mode row acts on the selected part, so the part with index 2 is chosen before the
    // row is clicked.
    clickPart (screen, 2);

    const auto click = [&screen] (juce::Rectangle<int> r) { screen.mouseDown (editortest::clickAt (screen, r.getCentre().toFloat())); };
    click (screen.getOptionBounds (PerformanceScreen::voiceModeRow, 1));
    // A mute box belongs to its own row: it mutes part index 4 although part index 2 is selected.
    click (screen.getMuteBounds (4));

    EXPECT_EQ (f.processor->getPartSettings (2).voiceMode, performance::VoiceMode::legato);
    EXPECT_TRUE (f.processor->getPartSettings (4).muted);
    // An unselected part keeps mono, and the voice mode in the overall performance settings keeps
    // poly, so the click on legato changed the one part's setting alone.
    EXPECT_EQ (f.processor->getPartSettings (0).voiceMode, performance::VoiceMode::mono);
    EXPECT_EQ (f.processor->getPerformanceSettings().voiceMode, performance::VoiceMode::poly);
}

TEST (EditorConsole, ASoundFileDroppedOnAPartGoesIntoThatPartOnly)
{
    Fixture f;
    auto a = f.access();
    TempFolder folder;
    goMulti (f);
    const auto file = folder.sound (31, "bell.dmp");
    // Taken before the drop, to show afterwards that loading into an unselected part leaves the
    // visible parameters alone.
    const auto algBefore = plainValue (*f.processor, "alg");

    f.editor->keyPressed (juce::KeyPress ('p'));
    auto& screen = *a.performanceScreen();
    const auto target = screen.getLocalArea (f.editor.get(), screen.getPartRowBounds (3)).getCentre();
    ASSERT_TRUE (f.editor->isInterestedInFileDrag ({ file.getFullPathName() }));
    // Entering marks the row under the pointer as the target, and the drop clears the mark to -1,
    // the value for no part.
    f.editor->fileDragEnter ({ file.getFullPathName() }, target.x, target.y);
    EXPECT_EQ (screen.getDropPart(), 3);
    f.editor->filesDropped ({ file.getFullPathName() }, target.x, target.y);
    EXPECT_EQ (screen.getDropPart(), -1);

    EXPECT_EQ (f.processor->getPartName (3), "bell.dmp");
    EXPECT_EQ (f.processor->getSelectedPart(), 0);
    EXPECT_FLOAT_EQ (plainValue (*f.processor, "alg"), algBefore); // the controls' part is untouched
    EXPECT_TRUE (a.soundFiles().message().startsWith ("Loaded")) << a.soundFiles().message();
    // The message counts parts from 1 while the code counts from 0, so index 3 reads as part 4.
    EXPECT_TRUE (a.soundFiles().message().endsWith ("into part 4")) << a.soundFiles().message();

    // The parameters mirror the selected part only, so the dropped sound can be compared with
    // program 31 once its row has been clicked.
    clickPart (screen, 3);
    for (const auto* id : checkedIds)
        EXPECT_FLOAT_EQ (plainValue (*f.processor, id), programValue (31, id)) << id;
}

TEST (EditorConsole, AWavDroppedOnAPadLandsOnThatPadAndTheFooterSaysSo)
{
    Fixture f;
    auto a = f.access();
    TempFolder folder;
    const auto clap = folder.wav ("clap.wav");
    const juce::StringArray files { clap.getFullPathName() };

    // With the pads out of sight a WAV file has nowhere to go.
    EXPECT_FALSE (f.editor->isInterestedInFileDrag (files));

    const auto menu = a.programMenuItems();
    const auto* drums = menuItem (menu, "Drums\xe2\x80\xa6");
    ASSERT_NE (drums, nullptr);
    // JUCE reserves the ID 0 for a menu closed without a choice, so an item with that ID could not
    // be picked.
    EXPECT_NE (drums->itemID, 0);
    // Runs the item's callback directly, with no menu on the screen. The item lives inside the
    // local menu, which is still in scope here.
    drums->action();
    auto& screen = *a.drumScreen();
    EXPECT_TRUE (screen.isVisible());
    EXPECT_TRUE (f.editor->isInterestedInFileDrag (files));

    // Pad bounds are relative to the drum screen, while the editor's drag callbacks take positions
    // in the editor, so the area is converted first.
    const auto pad = f.editor->getLocalArea (&screen, screen.getPadBounds (2)).getCentre();
    f.editor->fileDragEnter (files, pad.x, pad.y);
    EXPECT_EQ (screen.getDropPad(), 2);
    f.editor->filesDropped (files, pad.x, pad.y);

    EXPECT_EQ (f.processor->getDrumPadName (2), "clap.wav");
    EXPECT_EQ (a.soundFiles().message(), "Loaded clap.wav on CLAP");
    // A few other pads are checked as well: an empty name means that the pad still has its
    // built-in sound.
    for (const auto other : { 0, 1, 3, 8 })
        EXPECT_TRUE (f.processor->getDrumPadName (other).isEmpty()) << other;
    // The screen holds its own copy of the names, which refresh() brings up to date with the
    // processor.
    screen.refresh();
    EXPECT_EQ (screen.getShownFileNames()[2], "clap.wav");

    // A file the pads cannot play says why and changes nothing; so does a drop between pads.
    const auto broken = folder.dir.getChildFile ("broken.wav");
    // The text starts with the letters of a WAV header but has no valid chunks after them, so the
    // extension lets it through and reading it fails.
    broken.replaceWithText ("RIFF not really");
    const auto kick = f.editor->getLocalArea (&screen, screen.getPadBounds (0)).getCentre();
    f.editor->filesDropped ({ broken.getFullPathName() }, kick.x, kick.y);
    EXPECT_TRUE (f.processor->getDrumPadName (0).isEmpty());
    EXPECT_FALSE (a.soundFiles().message().startsWith ("Loaded"));
    // The footer has room for one line, so the reason for a failure must not contain a line break.
    EXPECT_FALSE (a.soundFiles().message().containsChar ('\n'));

    // Four pixels past the right edge of the first pad lies in the space beside it, on the drum
    // screen but on no pad.
    const auto gap = f.editor->getLocalPoint (&screen, juce::Point<int> (screen.getPadBounds (0).getRight() + 4, screen.getPadBounds (0).getCentreY()));
    f.editor->filesDropped (files, gap.x, gap.y);
    EXPECT_EQ (a.soundFiles().message(), "Drop the WAV file on one of the pads");

    // "Use built-in sound" puts the kit's own clap back.
    a.console().useBuiltIn (2);
    EXPECT_TRUE (f.processor->getDrumPadName (2).isEmpty());
}

TEST (EditorConsole, ThePsgScreenEditsTheProcessorsPsgAndTheRegisterViewShowsItsRegisters)
{
    Fixture f;
    auto a = f.access();

    // The performance screen's PSG row switches it on; its header button opens the PSG screen.
    auto& performanceScreen = *a.performanceScreen();
    performanceScreen.setVisible (true);
    performanceScreen.setRowValue (PerformanceScreen::psgRow, 1);
    EXPECT_TRUE (f.processor->getPerformanceSettings().psg);
    // The callback is a std::function, and calling an empty one throws, so the test stops here if
    // the editor has not set it.
    ASSERT_TRUE (performanceScreen.onOpenPsg != nullptr);
    performanceScreen.onOpenPsg();
    auto& screen = *a.psgScreen();
    EXPECT_TRUE (screen.isVisible());

    // The menu item opens the same screen.
    screen.setVisible (false);
    const auto menu = a.programMenuItems();
    const auto* item = menuItem (menu, "PSG\xe2\x80\xa6");
    ASSERT_NE (item, nullptr);
    EXPECT_NE (item->itemID, 0);
    item->action();
    EXPECT_TRUE (screen.isVisible());

    // The step is relative: tone index 1 starts from its default attack and ends one above it.
    screen.step (1, retro::PsgScreen::attackControl, 1);
    EXPECT_EQ (f.processor->getPsgSound (1).attack, performance::defaultPsgSound (1).attack + 1);
    screen.toggleMute (2);
    screen.toggleSolo (0);
    // Both values are bit masks with one bit per channel: index 2 gives 1 << 2 = 4, and index 0
    // gives 1 << 0 = 1.
    EXPECT_EQ (f.processor->getPsgMuted(), 0x4);
    EXPECT_EQ (f.processor->getPsgSoloed(), 0x1);

    // A note on MIDI 7 lights tone 1 and reaches the register view's PSG rows.
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // The note sounds on tone index 0, which is the soloed one, so the mute and solo set above do
    // not silence it.
    midi.addEvent (juce::MidiMessage::noteOn (7, 69, (juce::uint8) 127), 0);
    f.processor->processBlock (buffer, midi);
    screen.refresh();
    EXPECT_EQ (screen.getShown().sounding & 1, 1);
    // Two rows more than the 10 that remain once the PSG is switched off at the end of the test.
    EXPECT_EQ (a.registerView().rowCount(), 12);
    const auto rows = fmui::psgRegisterRows (f.processor->getPsgRegisters());
    // Only the first tone has a period, hex 0FE or 254; the other two are still 0. In the next row
    // attenuation 0 is full level and F is silence, so the full-velocity note is heard on that
    // tone alone.
    EXPECT_EQ (rows[0].value, "0FE 000 000");
    EXPECT_TRUE (rows[1].label.startsWith ("ATT 0 F F F")) << rows[1].label;
    a.refreshLiveViews();

    performanceScreen.setRowValue (PerformanceScreen::psgRow, 0);
    EXPECT_EQ (a.registerView().rowCount(), 10);
}

TEST (EditorConsole, TheGmScreenShowsTheChannelsAndLoadsABank)
{
    Fixture f;
    auto a = f.access();
    TempFolder folder;

    // The mode row's third choice is GM; the performance screen's button and the menu's "GM…"
    // open the screen.
    auto& performanceScreen = *a.performanceScreen();
    performanceScreen.setVisible (true);
    performanceScreen.setRowValue (PerformanceScreen::modeRow, 2);
    EXPECT_EQ (f.processor->getPerformanceSettings().mode, performance::Mode::gm);
    ASSERT_TRUE (performanceScreen.onOpenGm != nullptr);
    performanceScreen.onOpenGm();
    auto& screen = *a.gmScreen();
    EXPECT_TRUE (screen.isVisible());
    EXPECT_TRUE (screen.getShown().gmOn());

    screen.setVisible (false);
    const auto menu = a.programMenuItems();
    const auto* item = menuItem (menu, "GM\xe2\x80\xa6");
    ASSERT_NE (item, nullptr);
    EXPECT_NE (item->itemID, 0);
    // The two items need different IDs, because a menu reports a choice by its ID.
    EXPECT_NE (item->itemID, menuItem (menu, "PSG\xe2\x80\xa6")->itemID);
    item->action();
    EXPECT_TRUE (screen.isVisible());

    // A violin on MIDI 2, holding a note.
    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::programChange (2, 40), 0);
    // One sample after the program change, so the note starts with the new program already chosen.
    midi.addEvent (juce::MidiMessage::noteOn (2, 67, (juce::uint8) 100), 1);
    editortest::processMidi (*f.processor, midi);
    screen.refresh();
    EXPECT_EQ (screen.getShown().programs[1], 40);
    EXPECT_EQ (screen.getShown().names[1], f.processor->getGmChannelSoundName (1));
    // MIDI channel 2 is index 1, and its bit is 1 << 1 = 2.
    EXPECT_EQ (screen.getShown().sounding, 0x2);
    // One held note must occupy one voice. The check counts the bits, so it does not depend on
    // which voice was picked.
    EXPECT_EQ (juce::countNumberOfBits ((juce::uint32) screen.getShown().busy), 1);

    screen.toggleMute (1);
    screen.toggleSolo (9);
    EXPECT_EQ (f.processor->getGmMuted(), 0x2);
    // Channel index 9 gives 1 << 9 = 0x200.
    EXPECT_EQ (f.processor->getGmSoloed(), 0x200);

    // A file that is no bank changes nothing, and the footer says why on one line.
    const auto junk = folder.dir.getChildFile ("junk.wopn");
    junk.replaceWithText ("not a bank");
    // Calls the loading step directly with a file, so no file dialog is needed.
    EXPECT_FALSE (a.console().loadGmBank (junk));
    EXPECT_TRUE (f.processor->getGmBankName().isEmpty());
    EXPECT_TRUE (a.soundFiles().message().isNotEmpty());
    EXPECT_FALSE (a.soundFiles().message().startsWith ("Loaded"));
    EXPECT_FALSE (a.soundFiles().message().containsChar ('\n'));

    // A bank of 128 instruments (the version 1 layout), program 41 named; BUILT-IN goes back.
    juce::MemoryOutputStream bank;
    // The magic text is 10 characters, and the eleventh byte written is its terminating zero.
    bank.write ("WOPN2-BANK", 11);
    for (const auto byte : { 0, 1, 0, 0, 0 }) // one melodic set, no percussion, LFO off
        bank.writeByte ((char) byte);
    for (int program = 0; program < 128; ++program)
    {
        // Zero-filled, so 127 of the names are empty and the one that is set is padded with zeros
        // to its fixed 32 bytes. Index 40 is the program that MIDI channel 2 was given above,
        // which is why its shown name changes after the load.
        char name[32] {};
        if (program == 40)
            std::strcpy (name, "Test Violin");
        bank.write (name, sizeof (name));
        char rest[33] {};
        rest[3] = 0x07; // $B0: algorithm 7, four carriers
        // Each instrument takes 32 + 33 = 65 bytes. With the 11 + 5 bytes of the header the file
        // has 16 + 128 * 65 = 8336 bytes, which must match the counts in the header.
        bank.write (rest, sizeof (rest));
    }
    const auto wopn = folder.dir.getChildFile ("test.wopn");
    wopn.replaceWithData (bank.getData(), bank.getDataSize());
    EXPECT_TRUE (a.console().loadGmBank (wopn)) << a.soundFiles().message();
    EXPECT_EQ (a.soundFiles().message(), "Loaded test.wopn for General MIDI");
    screen.refresh();
    // The bank is shown by its file name without the extension.
    EXPECT_EQ (screen.getShown().bankName, "test");
    EXPECT_EQ (screen.getShown().names[1], "Test Violin");
    EXPECT_TRUE (screen.isHeaderButtonEnabled (retro::GmScreen::builtInButton));

    screen.useBuiltIn();
    EXPECT_TRUE (f.processor->getGmBankName().isEmpty());
    EXPECT_TRUE (screen.getShown().bankName.isEmpty());
    EXPECT_EQ (a.soundFiles().message(), "General MIDI plays the built-in map");

    // Dropped on the window, a bank goes to General MIDI while this screen is open; elsewhere
    // the window does not take it.
    screen.setVisible (false);
    EXPECT_FALSE (f.editor->isInterestedInFileDrag ({ wopn.getFullPathName() }));
    // Calls the drop even though the window has just declined the drag, so the drop handler must
    // itself check that the screen is open.
    f.editor->filesDropped ({ wopn.getFullPathName() }, 10, 10);
    EXPECT_TRUE (f.processor->getGmBankName().isEmpty());
    screen.setVisible (true);
    EXPECT_TRUE (f.editor->isInterestedInFileDrag ({ wopn.getFullPathName() }));
    // The point 10, 10 is no special target: unlike the pads and part rows, a bank drop is not
    // aimed at a place.
    f.editor->filesDropped ({ wopn.getFullPathName() }, 10, 10);
    EXPECT_EQ (f.processor->getGmBankName(), "test");
    EXPECT_EQ (screen.getShown().bankName, "test");
}

TEST (EditorConsole, RecordVgmThenStopAndSaveWritesAVgmFile)
{
    Fixture f;
    auto a = f.access();
    TempFolder folder;

    const auto menu = a.programMenuItems();
    const auto* record = menuItem (menu, "Record VGM\xe2\x80\xa6");
    ASSERT_NE (record, nullptr);
    EXPECT_NE (record->itemID, 0);
    // The menu offers one of the two capture items at a time, depending on whether a capture is
    // running.
    EXPECT_FALSE (offers (a, "Stop and save VGM\xe2\x80\xa6"));
    record->action();
    EXPECT_TRUE (f.processor->getVgmCapture().isRunning());
    EXPECT_TRUE (offers (a, "Stop and save VGM\xe2\x80\xa6"));
    EXPECT_FALSE (offers (a, "Record VGM\xe2\x80\xa6"));

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
    for (int block = 0; block < 40; ++block)
    {
        editortest::processMidi (*f.processor, midi);
        // Cleared after the first block, so the note starts once and is held through the other 39.
        midi.clear();
    }
    // Called by hand, so the test does not wait for the timer to update the status.
    f.editor->timerCallback();
    EXPECT_EQ (a.console().vgmStatus(), "REC VGM 0:00");

    // The footer shows the capture between messages.
    const auto image = editortest::renderEditor (*f.editor);
    const auto area = a.soundFiles().messageArea();
    // Counts strongly red pixels in the footer; each comparison adds 1 or 0. A small minimum, not
    // an exact image, keeps the check independent of how the text is drawn.
    auto reddish = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            reddish += image.getPixelAt (x, y).getRed() > 200 && image.getPixelAt (x, y).getGreen() < 120;
    EXPECT_GT (reddish, 20);

    // The dialog's choice goes to saveVgm; without an extension the file becomes .vgm. The
    // capture lets go of its ring once the audio thread has, at its next block: blocks keep
    // coming meanwhile, as from a host.
    std::atomic<bool> playing { true };
    // While this thread runs it is the only one to process blocks; the test thread only saves. It
    // uses f and playing by reference, so it must be joined before either goes out of scope.
    std::thread audio ([&f, &playing]
                       {
                           while (playing.load())
                           {
                               editortest::processMidi (*f.processor, {});
                               std::this_thread::sleep_for (std::chrono::milliseconds (2));
                           }
                       });
    const auto saved = folder.dir.getChildFile ("song.vgm");
    const auto ok = a.console().saveVgm (folder.dir.getChildFile ("song"));
    playing = false;
    // Joined before the fatal checks below. A failed ASSERT returns from the test at once, and
    // destroying a thread that is still joinable ends the whole program.
    audio.join();
    ASSERT_TRUE (ok) << a.soundFiles().message();
    juce::MemoryBlock bytes;
    ASSERT_TRUE (saved.loadFileAsData (bytes));
    // More than 64 bytes means that there is data beyond a basic VGM header, and that the four
    // bytes read next exist.
    ASSERT_GT (bytes.getSize(), 64u);
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) bytes.getData(), 4), "Vgm ");
    EXPECT_EQ (a.soundFiles().message(), "Saved song.vgm");
    EXPECT_FALSE (f.processor->getVgmCapture().isRunning());
    // Saving also ends the capture: the status goes blank and the menu returns to offering a new
    // recording.
    EXPECT_TRUE (a.console().vgmStatus().isEmpty());
    EXPECT_TRUE (offers (a, "Record VGM\xe2\x80\xa6"));
}
