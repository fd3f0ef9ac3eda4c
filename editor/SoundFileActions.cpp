/*
 * Turns files into parameter changes and parameters into files, and reports each outcome as one
 * line of footer text. Loading runs from a path through the patch reader to a callback, which for
 * a plain load sets the parameters one gesture at a time. Saving starts in the popup menu, whose
 * result opens an asynchronous chooser; the chooser's callback builds the bytes and writes them.
 * Those callbacks run after the calling method has returned, so each checks that the owner
 * component still exists before it uses this object. The message text and its deadline are the
 * state that showMessage() sets and tick() clears.
 */
#include "SoundFileActions.h"

#include "FactoryPresets.h"
#include "PatchParameters.h"

#include <cmath>

namespace fmui
{
namespace
{
// Filters the open dialog only. isSoundFile() and the reader decide for themselves, so a newly
// readable format has to be added here too.
constexpr const char* readablePatterns = "*.tfi;*.vgi;*.dmp;*.y12;*.opm;*.fui";

juce::String fromUtf8 (const std::string& s) { return juce::String::fromUTF8 (s.data(), (int) s.size()); }
} // namespace

int applySound (juce::AudioProcessorValueTreeState& state, const patches::Patch& sound)
{
    // Counts gestures sent, not values in the sound: IDs the state does not know and values
    // already in place are left out.
    int changed = 0;
    for (const auto& value : patches::patchToParameters (sound))
    {
        auto* parameter = state.getParameter (value.id);
        if (parameter == nullptr)
            continue;
        const auto normalised = parameter->convertTo0to1 (value.value);
        // Compared in normalised form, with room for float rounding. On a linear 0 to 127 range
        // one step is about 0.0079, so a real edit is far above the limit.
        if (std::abs (parameter->getValue() - normalised) < 1.0e-6f)
            continue;
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalised);
        parameter->endChangeGesture();
        ++changed;
    }
    return changed;
}

patches::Patch currentSound (juce::AudioProcessorValueTreeState& state)
{
    return patches::patchFromParameters ([&state] (std::string_view id)
    {
        // A string_view need not end in a null, so its length goes along with the pointer.
        if (auto* parameter = state.getParameter (juce::String (id.data(), id.size())))
            return parameter->convertFrom0to1 (parameter->getValue());
        // An ID without a parameter reads as 0 instead of stopping the conversion.
        return 0.0f;
    });
}

// Holds references only, so the processor, the state and the owner must all outlive this object.
SoundFileActions::SoundFileActions (juce::AudioProcessor& p, juce::AudioProcessorValueTreeState& s, juce::Component& o)
    : processor (p), state (s), owner (o)
{
}

bool SoundFileActions::isSoundFile (const juce::String& path)
{
    return patches::formatFromPath (path.toStdString()).has_value();
}

bool SoundFileActions::load (const juce::File& file)
{
    return loadInto (file, [this] (const patches::Patch& sound) { applySound (state, sound); }, {});
}

bool SoundFileActions::loadInto (const juce::File& file, const std::function<void (const patches::Patch&)>& use,
                                 const juce::String& where)
{
    const auto read = patches::readPatchFile (file.getFullPathName().toStdString());
    if (! read.ok())
    {
        // Returns before `use` is called, so a failed read leaves the parameters alone and only
        // the footer changes.
        showMessage (fromUtf8 (read.error));
        return false;
    }
    // Relies on ok() meaning at least one voice, since front() on an empty list is undefined.
    const auto& sound = read.voices.front();
    if (use)
        use (sound);
    auto report = "Loaded " + fromUtf8 (sound.name) + " (" + patches::formatName (read.format) + ")";
    if (where.isNotEmpty())
        report << " " << where;
    if (read.voices.size() > 1)
        report << ", voice 1 of " << (int) read.voices.size();
    // One footer line has room for little, so the first note stands for all of them.
    if (! read.notes.empty())
        report << "; " << fromUtf8 (read.notes.front());
    showMessage (report);
    return true;
}

void SoundFileActions::showMenu (juce::Component& target, const juce::PopupMenu& ownerItems)
{
    juce::PopupMenu saveAs, saveFactory;
    // Save items are numbered from 10 and factory items from 110, both in the order of
    // writableFormats. The callback subtracts the base again: 12 and 112 both mean entry 2.
    int id = 10;
    for (const auto format : patches::writableFormats)
    {
        saveAs.addItem (id, patches::formatName (format));
        saveFactory.addItem (id + 100, patches::formatName (format));
        ++id;
    }
    juce::PopupMenu menu;
    menu.addItem (1, juce::String::fromUTF8 ("Open sound file\xe2\x80\xa6"));
    menu.addSubMenu ("Save sound as", saveAs);
    menu.addSubMenu (juce::String::fromUTF8 ("Save all factory sounds to folder\xe2\x80\xa6"), saveFactory);
    if (ownerItems.getNumItems() > 0)
    {
        menu.addSeparator();
        // These keep their own IDs, which must stay clear of 1 and the two ranges above, or the
        // callback would also act on them.
        for (juce::PopupMenu::MenuItemIterator it (ownerItems); it.next();)
            menu.addItem (it.getItem());
    }

    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&target),
                        [this, safeOwner = juce::Component::SafePointer<juce::Component> (&owner)] (int result)
                        {
                            // 0 means the menu was dismissed without a choice.
                            if (safeOwner == nullptr || result == 0)
                                return;
                            if (result == 1)
                                chooseAndLoad();
                            else if (result >= 10 && result < 10 + (int) std::size (patches::writableFormats))
                                chooseAndSave (patches::writableFormats[result - 10]);
                            else if (result >= 110 && result < 110 + (int) std::size (patches::writableFormats))
                                chooseFolderForFactory (patches::writableFormats[result - 110]);
                        });
}

void SoundFileActions::chooseAndLoad()
{
    // The chooser is a member because it must live until its asynchronous callback has run; a
    // local one would be destroyed on return.
    chooser = std::make_unique<juce::FileChooser> ("Open sound file", juce::File(), readablePatterns);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [this, safeOwner = juce::Component::SafePointer<juce::Component> (&owner)] (const juce::FileChooser& fc)
                          {
                              if (safeOwner != nullptr && fc.getResult() != juce::File())
                                  load (fc.getResult());
                          });
}

void SoundFileActions::chooseAndSave (patches::Format format)
{
    const auto extension = juce::String (".") + patches::formatExtension (format);
    // The name is fixed when the dialog opens, while the parameters are read when it closes. Edits
    // made in between are saved under the earlier name.
    auto name = processor.getProgramName (processor.getCurrentProgram());
    if (name.isEmpty())
        name = "sound";
    const auto start = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (name + extension);
    chooser = std::make_unique<juce::FileChooser> ("Save sound as", start, "*" + extension);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                              | juce::FileBrowserComponent::warnAboutOverwriting,
                          [this, format, name, extension,
                           safeOwner = juce::Component::SafePointer<juce::Component> (&owner)] (const juce::FileChooser& fc)
                          {
                              auto file = fc.getResult();
                              if (safeOwner == nullptr || file == juce::File())
                                  return;
                              // Whatever extension was typed gives way to the format's own, so
                              // name and contents agree.
                              file = file.withFileExtension (extension);
                              auto sound = currentSound (state);
                              sound.name = name.toStdString();
                              const auto out = patches::writePatchBytes (format, sound);
                              // An empty error string means success. Nothing is written when the
                              // conversion itself failed.
                              auto error = out.ok() ? patches::writeFileAtomically (file.getFullPathName().toStdString(), out.bytes)
                                                    : out.error;
                              if (! error.empty())
                                  showMessage (fromUtf8 (error));
                              else if (! out.notes.empty())
                                  showMessage ("Saved " + file.getFileName() + "; " + fromUtf8 (out.notes.front()));
                              else
                                  showMessage ("Saved " + file.getFileName());
                          });
}

void SoundFileActions::chooseFolderForFactory (patches::Format format)
{
    chooser = std::make_unique<juce::FileChooser> ("Save all factory sounds to folder");
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories,
                          [this, format, safeOwner = juce::Component::SafePointer<juce::Component> (&owner)] (const juce::FileChooser& fc)
                          {
                              if (safeOwner != nullptr && fc.getResult().isDirectory())
                                  saveFactorySounds (fc.getResult(), format);
                          });
}

void SoundFileActions::saveFactorySounds (const juce::File& folder, patches::Format format)
{
    for (int i = 0; i < numFactoryPresets; ++i)
    {
        const auto sound = patches::patchFromFactory (factoryPresets[(size_t) i]);
        const auto out = patches::writePatchBytes (format, sound);
        const auto name = patches::factoryFileStem (i, sound.name) + "." + patches::formatExtension (format);
        auto error = out.ok() ? patches::writeFileAtomically ((folder.getFullPathName().toStdString() + "/" + name), out.bytes)
                              : out.error;
        if (! error.empty())
        {
            // The first failure ends the run; files already written stay in the folder.
            showMessage (fromUtf8 (error));
            return;
        }
    }
    showMessage ("Saved " + juce::String (numFactoryPresets) + " factory sounds to " + folder.getFileName());
}

void SoundFileActions::showMessage (const juce::String& message)
{
    text = message;
    // A new message replaces the old one and restarts the full four seconds.
    shownUntil = juce::Time::getMillisecondCounter() + messageMilliseconds;
    repaintMessage();
}

juce::String SoundFileActions::message() const
{
    return text;
}

bool SoundFileActions::tick()
{
    // The signed difference keeps working when the millisecond counter wraps. With a deadline of 5
    // and a counter at 0xFFFFFFFE it is -7, so the message stays.
    if (text.isEmpty() || (int) (juce::Time::getMillisecondCounter() - shownUntil) < 0)
        return false;
    text.clear();
    repaintMessage();
    return true;
}

juce::Rectangle<int> SoundFileActions::messageArea() const
{
    // Over the footer's left half, where the version text is.
    const auto strip = juce::jmin (owner.getHeight(), 22);
    // A 1000 by 600 owner gives x 12, y 578, width 450, height 22. Below 100 pixels of width the
    // area is empty.
    return { 12, owner.getHeight() - strip, juce::jmax (owner.getWidth() / 2 - 50, 0), strip };
}

void SoundFileActions::repaintMessage()
{
    owner.repaint (messageArea());
}
} // namespace fmui
