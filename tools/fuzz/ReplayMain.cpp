// In the normal build each fuzz target is linked with this main instead of libFuzzer's: it runs the
// target once on every file of the folders or files it is given (the corpus and every crash found),
// so that the tests check them all without a fuzzing compiler.
#include "FuzzSupport.h"

#include <iostream>

int main (int argc, char** argv)
{
    int replayed = 0;

    for (int i = 1; i < argc; ++i)
    {
        const juce::File given (juce::File::getCurrentWorkingDirectory().getChildFile (juce::String::fromUTF8 (argv[i])));
        auto files = given.isDirectory() ? given.findChildFiles (juce::File::findFiles, true) : juce::Array<juce::File> { given };
        files.sort();

        for (const auto& file : files)
        {
            juce::MemoryBlock data;

            if (! file.loadFileAsData (data))
            {
                std::cerr << "cannot read " << file.getFullPathName() << "\n";
                return 1;
            }

            LLVMFuzzerTestOneInput (static_cast<const uint8_t*> (data.getData()), data.getSize());
            ++replayed;
        }
    }

    std::cout << "replayed " << replayed << " inputs\n";
    return replayed > 0 ? 0 : 1;
}
