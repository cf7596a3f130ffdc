#include "ui/tracks/LimitedNumLinesFilter.h"

juce::String LimitedNumLinesFilter::filterNewText (juce::TextEditor& editor, const juce::String& newInput)
{
    // The text the insertion replaces is counted too: the cap errs on the side of fewer lines.
    auto lines = editor.getText().retainCharacters ("\n").length() + 1;
    juce::String result;
    result.preallocateBytes (newInput.getNumBytesAsUTF8());

    for (auto p = newInput.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c == '\n')
        {
            result += lines >= m_maxLines ? juce::juce_wchar (' ') : c;
            ++lines;
        }
        else
        {
            result += c;
        }
    }

    return result;
}
