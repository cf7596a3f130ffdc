// Draws the keyboard map (819 x 347) and the logo (128 x 128) as PNG files.
#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>

namespace
{
// Returns null when the file cannot be read, and main() treats null as a missing font.
juce::Typeface::Ptr loadTypeface (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    // The old file is deleted first because FileOutputStream appends to an existing file, which
    // would leave stale bytes after a new, shorter image.
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}

// One key of the map. Its width is measured in key units, and a non-empty action marks the key and
// adds a second line of text.
struct Key
{
    juce::String label;
    float width = 1.0f;
    juce::String action; // what the key does, shown under its label
};

juce::Image drawKeyboardMap (juce::Typeface::Ptr face)
{
    juce::Image image (juce::Image::ARGB, 819, 347, true);
    juce::Graphics g (image);
    const juce::Font font (face);

    // Each inner list is one keyboard row from left to right. Only the Ctrl and Space keys carry
    // actions.
    const std::vector<std::vector<Key>> rows {
        { { "Esc" }, { "1" }, { "2" }, { "3" }, { "4" }, { "5" }, { "6" }, { "7" }, { "8" }, { "9" }, { "0" }, { "-" }, { "=" }, { "Back", 1.6f } },
        { { "Tab", 1.5f }, { "Q" }, { "W" }, { "E" }, { "R" }, { "T" }, { "Y" }, { "U" }, { "I" }, { "O" }, { "P" }, { "[" }, { "]" }, { "\\", 1.1f } },
        { { "Caps", 1.8f }, { "A" }, { "S" }, { "D" }, { "F" }, { "G" }, { "H" }, { "J" }, { "K" }, { "L" }, { ";" }, { "'" }, { "Enter", 1.8f } },
        { { "Shift", 2.3f }, { "Z" }, { "X" }, { "C" }, { "V" }, { "B" }, { "N" }, { "M" }, { "," }, { "." }, { "/" }, { "Shift", 2.3f } },
        { { "Ctrl", 1.5f, "command" }, { "Alt", 1.3f }, { "Space", 7.6f, "play / stop" }, { "Alt", 1.3f }, { "Ctrl", 1.5f, "command" } },
    };

    // Sizes are in pixels. Row r starts at y = 12 + 54r, so the fifth row spans 228 to 278, clear
    // of the footer line at 300.
    const float unit = 50.0f, gap = 4.0f, left = 16.0f, top = 12.0f;
    for (size_t r = 0; r < rows.size(); ++r)
    {
        float x = left;
        const float y = top + (float) r * (unit + gap);
        for (const auto& key : rows[r])
        {
            // A key of width w also covers the gaps it replaces, so it lines up with w single
            // keys: 1.5 units gives 75 + 2 = 77 pixels.
            const juce::Rectangle<float> box (x, y, key.width * unit + (key.width - 1.0f) * gap, unit);
            const bool marked = key.action.isNotEmpty();
            g.setColour (marked ? juce::Colour (0xFFFF8F13) : juce::Colour (0xFF3A4654));
            g.fillRoundedRectangle (box, 6.0f);
            g.setColour (juce::Colours::white.withAlpha (0.25f));
            g.drawRoundedRectangle (box.reduced (0.5f), 6.0f, 1.0f);

            g.setColour (marked ? juce::Colour (0xFF1F2A36) : juce::Colours::white);
            // Single characters use the larger 20-pixel font and longer labels use 15.
            g.setFont (font.withHeight (key.label.length() > 1 ? 15.0f : 20.0f));
            auto text = box.reduced (6.0f, 4.0f);
            if (marked)
            {
                // A marked key puts its label in the top 22 pixels of the text area and its
                // action, in a smaller font, in the rest.
                g.drawText (key.label, text.removeFromTop (22.0f), juce::Justification::centred);
                g.setFont (font.withHeight (13.0f));
                g.drawText (key.action, text, juce::Justification::centred);
            }
            else
            {
                g.drawText (key.label, text, juce::Justification::centred);
            }
            // The next key starts one gap after this box, whatever this key's width.
            x += box.getWidth() + gap;
        }
    }

    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.setFont (font.withHeight (15.0f));
    g.drawText ("Every command and its keys: Settings > Key Commands", juce::Rectangle<float> (16.0f, 300.0f, 787.0f, 30.0f),
                juce::Justification::centredLeft);
    return image;
}

juce::Image drawLogo (juce::Typeface::Ptr face)
{
    juce::Image image (juce::Image::ARGB, 128, 128, true);
    juce::Graphics g (image);

    g.setColour (juce::Colour (0xFF1F2A36));
    g.fillRoundedRectangle (4.0f, 4.0f, 120.0f, 120.0f, 24.0f);

    // An eighth note, as in the application's icon.
    juce::Path note;
    note.addEllipse (34.0f, 80.0f, 30.0f, 22.0f);
    note.addRectangle (58.0f, 28.0f, 8.0f, 64.0f);
    note.startNewSubPath (62.0f, 28.0f);
    note.quadraticTo (92.0f, 40.0f, 94.0f, 66.0f);
    note.quadraticTo (84.0f, 50.0f, 62.0f, 46.0f);
    note.closeSubPath();
    g.setColour (juce::Colour (0xFFF2B134));
    g.fillPath (note);

    g.setColour (juce::Colour (0xFFFF8F13));
    g.setFont (juce::Font (face).withHeight (22.0f));
    g.drawText ("5", juce::Rectangle<float> (86.0f, 84.0f, 28.0f, 28.0f), juce::Justification::centred);
    return image;
}
} // namespace

int main (int argc, char* argv[])
{
    // A wrong argument count exits with 2, kept apart from the exit code 1 used when the work
    // itself fails.
    if (argc != 3)
    {
        std::cerr << "usage: quavero_make_artwork <fonts folder> <output folder>\n";
        return 2;
    }

    // Images, fonts and the PNG writer need the JUCE GUI system running for the whole of main().
    juce::ScopedJuceInitialiser_GUI gui;
    // Relative arguments are taken from the current folder; absolute ones are used as given.
    const juce::File fonts (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[2]));
    out.createDirectory();

    auto face = loadTypeface (fonts.getChildFile ("Roboto-Medium.ttf"));
    if (face == nullptr)
    {
        std::cerr << "Roboto-Medium.ttf not found in " << fonts.getFullPathName() << "\n";
        return 1;
    }

    // The && stops at the first failure, so the logo is not written if the keyboard map cannot be.
    const bool ok = writePng (drawKeyboardMap (face), out.getChildFile ("keyboard_map.png"))
                 && writePng (drawLogo (face), out.getChildFile ("quavero_logo.png"));
    return ok ? 0 : 1;
}
