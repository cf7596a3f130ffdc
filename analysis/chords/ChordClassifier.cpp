/*
 * Recognises chords from chroma bands. LoadModels reads model sets, from one binary file or from
 * numbered text files, along with a chord transition model, and passes them to SetModel, which
 * builds one GmmClassifier per set. Classify scores every band with its classifier and merges the
 * band scores into one weighted geometric product. It then decodes the best chord sequence with
 * Viterbi and writes optional score matrices and a lab file. Classify needs a successful SetModel
 * first, and writeDiagnostics reads the counts, combined scores and label path that Classify
 * leaves in the members.
 */
#include "analysis/chords/ChordClassifier.h"

#include "analysis/chords/ChordModelContainer.h"
#include "models/ChordNames.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <stdexcept>

namespace
{
namespace fs = std::filesystem;

// A progress callback that returns true asks for a stop; without a callback the work always goes
// on.
bool stopAt (const ChordClassifier::ProgressFunction& progress, int percent)
{
    return progress != nullptr && progress (percent);
}

/** Writes a file through a temporary one beside it, so that a failed write leaves the old file. */
template <typename Write>
bool writeReplacing (const std::string& path, std::ios::openmode mode, Write&& write)
{
    const fs::path target (path);
    // The data goes to the path plus ".part" first, and only a complete write is renamed over the
    // target, so the target holds either the old file or the new one.
    const auto temporary = fs::path (path + ".part");
    std::error_code error;

    // Errors in creating the folder are not reported here; a missing folder then shows as a failed
    // open below.
    if (target.has_parent_path())
        fs::create_directories (target.parent_path(), error);

    {
        std::ofstream out (temporary, mode | std::ios::trunc);
        if (out.is_open())
            write (out);

        // A failed open or any failed write removes the part file and leaves the target as it was.
        if (! out.is_open() || ! out.good())
        {
            fs::remove (temporary, error);
            return false;
        }
    }

    fs::rename (temporary, target, error);
    if (error)
    {
        fs::remove (temporary, error);
        return false;
    }

    return true;
}

// Reads a square matrix of doubles laid out as WriteBlokMatrix writes it: the tag "blok", a 16-bit
// version, a type byte, three 32-bit sizes, then rows times columns values in row order. Returns
// false on another tag, a short read or a non-square size, and in those cases leaves the
// transitions unchanged.
bool readBlokTransitions (const std::string& path, ChordTransitions& transitions)
{
    std::ifstream in (path, std::ios::binary);
    char tag[4] {};
    int16_t version = 0;
    char type = 0;
    int32_t rows = 0, columns = 0, columnsAgain = 0;

    if (! in.read (tag, 4) || std::memcmp (tag, "blok", 4) != 0)
        return false;

    in.read (reinterpret_cast<char*> (&version), sizeof (version));
    in.read (&type, 1);
    // A wrong type byte throws instead of returning false, and LoadModels lets the exception
    // through.
    if (type != '3')
        throw std::runtime_error ("data in file is not same as for block!");

    in.read (reinterpret_cast<char*> (&rows), sizeof (rows));
    in.read (reinterpret_cast<char*> (&columns), sizeof (columns));
    in.read (reinterpret_cast<char*> (&columnsAgain), sizeof (columnsAgain));
    if (! in || rows < 1 || columns < 1 || rows != columns)
        return false;

    std::vector<double> values ((size_t) rows * (size_t) columns);
    if (! in.read (reinterpret_cast<char*> (values.data()), (std::streamsize) (values.size() * sizeof (double))))
        return false;

    // Adding the floor keeps a zero probability finite: log (0 + floor) instead of -infinity.
    for (auto& v : values)
        v = std::log (v + transitions.floor);

    transitions.rows = rows;
    transitions.columns = columns;
    transitions.logTransitions = std::move (values);
    // selfTransition holds p only for a matrix from BuildUniformTransitions; a loaded matrix
    // stores 0.
    transitions.selfTransition = 0.0;
    return true;
}
} // namespace

ChordClassifier::ChordClassifier (const ChordClassifierSettings& settings, const ChromaParameters& parameters,
                                  std::string diagnosticsFolder)
    : m_settings (settings), m_parameters (parameters), m_diagnosticsFolder (std::move (diagnosticsFolder))
{
}

ChordClassifier::~ChordClassifier() = default;

//==============================================================================
bool ChordClassifier::SetModel (std::shared_ptr<ChordRecognitionModelData> data)
{
    // The new data replaces the old before any check, so a rejected model leaves no classifiers,
    // and Classify then fails on the band count.
    m_data = std::move (data);
    m_gmmClassifiers.clear();

    if (m_data == nullptr || ! ChordModelContainer::usableModelSets (m_data->modelSets))
        return false;

    // bandCount follows the model sets, one per chroma band, as Classify demands.
    m_parameters.bandCount = (int32_t) m_data->modelSets.size();

    for (const auto& set : m_data->modelSets)
    {
        auto classifier = std::make_unique<GmmClassifier> (m_settings);
        classifier->SetModels (set);
        m_gmmClassifiers.push_back (std::move (classifier));
    }

    // Every set must have as many labels as the first, since the band scores are multiplied label
    // by label.
    const auto n = (int) m_gmmClassifiers.front()->labels().size();
    for (const auto& classifier : m_gmmClassifiers)
    {
        if ((int) classifier->labels().size() != n)
        {
            std::cerr << "ERROR: ChordClassifier needs model sets of the same chord qualities" << std::endl;
            m_gmmClassifiers.clear();
            return false;
        }
    }

    // A transition model of another size is replaced by the uniform one. LoadModels sets numStates
    // to the label count beforehand, so a matrix it loaded is kept.
    if (m_data->transitions.numStates != n)
        BuildUniformTransitions (m_data->transitions, n, m_settings.selfTransitionProbability);

    return true;
}

// With n 25 and p 0.9, each self-transition is log (0.9 + floor) and each other one is log (0.1 /
// 24 + floor), so every row sums to 1 before the floor is added; a single state has only its
// self-transition.
void ChordClassifier::BuildUniformTransitions (ChordTransitions& t, int n, double p)
{
    const auto floor = t.floor;
    t.logInitial.assign ((size_t) n, std::log (1.0 / n + floor));
    t.rows = t.columns = n;

    const auto self = std::log (p + floor);
    const auto other = n > 1 ? std::log ((1.0 - p) / (n - 1) + floor) : self;
    t.logTransitions.assign ((size_t) n * (size_t) n, other);

    for (int i = 0; i < n; ++i)
        t.logTransitions[(size_t) i * (size_t) n + (size_t) i] = self;

    t.selfTransition = p;
    t.numStates = n;
}

//==============================================================================
bool ChordClassifier::Classify (const ChromagramBands& bands, const std::string& name, const ProgressFunction& progress)
{
    const auto& first = bands.at (0);
    const auto bandCount = (int) bands.size();

    if (bandCount != (int) m_gmmClassifiers.size())
    {
        std::cerr << "ERROR: ChordClassifier has " << m_gmmClassifiers.size() << " model sets for " << bandCount
                  << " chroma bands" << std::endl;
        return false;
    }

    for (const auto& band : bands)
    {
        if (band.rows != first.rows)
        {
            std::cerr << "ERROR: ChordClassifier needs chroma bands of equal length" << std::endl;
            return false;
        }
    }

    // band weights normalised to sum 1; weights that sum to nothing count equally
    m_bandWeights.assign ((size_t) bandCount, 1.0 / bandCount);
    // Weights 2, 1 and 1 give 0.5, 0.25 and 0.25. Only the first ten parameter weights are read,
    // so once the sum is positive any band past the tenth gets 0.
    double sum = 0.0;
    for (int i = 0; i < bandCount && i < 10; ++i)
        sum += m_parameters.bandWeights[i];
    if (sum > 0.0)
        for (int i = 0; i < bandCount; ++i)
            m_bandWeights[(size_t) i] = (i < 10 ? m_parameters.bandWeights[i] : 0.0) / sum;

    // Bands with row times are beat-synchronous and are classified at those times; the others use
    // a fixed row length.
    const auto beatSynchronous = ! first.rowTimes.empty();

    for (int i = 0; i < bandCount; ++i)
    {
        auto& classifier = *m_gmmClassifiers[(size_t) i];
        if (beatSynchronous)
        {
            classifier.Classify (bands[(size_t) i], bands[(size_t) i].rowTimes);
            // Progress runs from 40 towards 70 over the bands: two beat-synchronous bands report
            // 50 and 60, two fixed-rate bands report 55 and 70.
            if (stopAt (progress, (int) (40 + 30 * (i + 1) / (bandCount + 1))))
                break;
        }
        else
        {
            classifier.Classify (bands[(size_t) i], (double) first.secondsPerRow);
            if (stopAt (progress, (int) (40 + 30 * (i + 1) / bandCount)))
                break;
        }
    }

    // A stop asked for inside the band loop only breaks that loop; this check at 70 is what
    // returns false.
    if (stopAt (progress, 70))
        return false;

    std::vector<const std::vector<std::vector<double>>*> scores;
    for (const auto& classifier : m_gmmClassifiers)
        scores.push_back (&classifier->scores());

    m_frames = (int32_t) m_gmmClassifiers.front()->scores().size();
    m_labels = (int32_t) m_gmmClassifiers.front()->labels().size();
    m_combined = CombineScores (scores, m_bandWeights);

    std::vector<double> emissions (m_combined.size());
    // DBL_MIN keeps a zero score finite, about -708 after the log, so a frame where every score is
    // zero still allows every chord.
    for (size_t k = 0; k < m_combined.size(); ++k)
        emissions[k] = std::log (m_combined[k] + DBL_MIN);

    m_labelPath = Viterbi (emissions, m_frames, m_labels, m_data->transitions, progress);

    if (stopAt (progress, 95))
        return false;

    // Write failures are only logged; Classify still reports success.
    writeDiagnostics (name);
    stopAt (progress, 97);
    return true;
}

// Multiplies each band's scores, raised to the band's weight, frame by frame and label by label
// into one row-major array. Every band must have the first band's frame and label counts. With
// equal weights the raw scores are multiplied and the product is raised once: two bands of weight
// 0.5 with scores 0.4 and 0.9 give 0.36 to the power 0.5, which is 0.6.
std::vector<double> ChordClassifier::CombineScores (const std::vector<const std::vector<std::vector<double>>*>& scores,
                                                    const std::vector<double>& weights)
{
    if (scores.empty())
        return {};

    const auto& first = *scores.front();
    const auto frames = first.size();
    const auto labels = frames > 0 ? first.front().size() : 0;
    std::vector<double> combined (frames * labels, 1.0);

    const auto allEqual = std::all_of (weights.begin(), weights.end(), [&] (double w) { return w == weights.front(); });

    for (size_t m = 0; m < scores.size(); ++m)
    {
        const auto& band = *scores[m];
        for (size_t t = 0; t < frames; ++t)
            for (size_t j = 0; j < labels; ++j)
                combined[t * labels + j] *= allEqual ? band[t][j] : std::pow (band[t][j], weights[m]);
    }

    if (allEqual && ! weights.empty())
        for (auto& v : combined)
            v = std::pow (v, weights.front());

    return combined;
}

std::vector<int32_t> ChordClassifier::Viterbi (const std::vector<double>& logEmissions, int frames, int n,
                                               const ChordTransitions& transitions, const ProgressFunction& progress)
{
    if (frames <= 0 || n <= 0)
        return {};

    if ((int) transitions.logInitial.size() != n || transitions.rows != n || transitions.columns != n)
        throw std::invalid_argument ("ChordClassifier::Viterbi: the transition model has another number of states");

    // column j of the transitions made contiguous, so that the inner maximum runs over one array
    std::vector<double> toJ ((size_t) n * (size_t) n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            toJ[(size_t) j * (size_t) n + (size_t) i] = transitions.logTransitions[(size_t) i * (size_t) n + (size_t) j];

    // delta holds each frame's best log score per chord; back holds the chosen predecessor for
    // each frame after the first.
    std::vector<double> delta ((size_t) frames * (size_t) n);
    std::vector<int32_t> back ((size_t) (frames - 1) * (size_t) n);

    // The first frame has no predecessor: its score is the initial log probability plus the
    // emission.
    for (int j = 0; j < n; ++j)
        delta[(size_t) j] = logEmissions[(size_t) j] + transitions.logInitial[(size_t) j];

    // The chord job's model stays in a chord with one probability and moves to every other chord with
    // another: then the best predecessor of j is j itself or the best of the others, found in one
    // pass per frame instead of n. Same sums, same ties (the lower index), same path.
    const auto self = transitions.logTransitions[0];
    const auto other = n > 1 ? transitions.logTransitions[1] : self;
    // self comes from entry (0, 0) and other from (0, 1); the exact comparisons below allow the
    // shortcut only when every entry matches one of them.
    bool uniform = true;
    for (int i = 0; i < n && uniform; ++i)
        for (int j = 0; j < n && uniform; ++j)
            uniform = transitions.logTransitions[(size_t) i * (size_t) n + (size_t) j] == (i == j ? self : other);
    std::vector<double> moved (uniform ? (size_t) n : 0);

    for (int t = 1; t < frames; ++t)
    {
        const auto* previous = delta.data() + (size_t) (t - 1) * (size_t) n;
        auto* current = delta.data() + (size_t) t * (size_t) n;
        auto* pointers = back.data() + (size_t) (t - 1) * (size_t) n;
        const auto* emissions = logEmissions.data() + (size_t) t * (size_t) n;

        if (uniform)
        {
            // the first and second best arrivals from another chord, by their first index
            int first = 0, second = -1;
            // For moved scores -4, -5, -7, first becomes 0 and second becomes 1; an equal later
            // score leaves the earlier index in place.
            for (int i = 0; i < n; ++i)
            {
                moved[(size_t) i] = previous[i] + other;
                if (i == 0)
                    continue;
                if (moved[(size_t) i] > moved[(size_t) first])
                {
                    second = first;
                    first = i;
                }
                else if (second < 0 || moved[(size_t) i] > moved[(size_t) second])
                {
                    second = i;
                }
            }

            for (int j = 0; j < n; ++j)
            {
                const auto from = j != first ? first : second;
                const auto stay = previous[j] + self;
                int32_t bestIndex = j;
                auto best = stay;
                // With previous scores -1, -2, -4, self about -0.105 and other about -3.0: chords
                // 0 and 1 stay, since -1.105 beats -5 and -2.105 beats -4, while chord 2 comes
                // from chord 0, as -4 beats its -4.105.
                if (from >= 0 && (moved[(size_t) from] > stay || (moved[(size_t) from] == stay && from < j)))
                {
                    best = moved[(size_t) from];
                    bestIndex = from;
                }
                current[j] = best + emissions[j];
                pointers[j] = bestIndex;
            }
        }
        else for (int j = 0; j < n; ++j)
        {
            const auto* column = toJ.data() + (size_t) j * (size_t) n;
            auto best = previous[0] + column[0];
            int32_t bestIndex = 0;

            for (int i = 1; i < n; ++i)
            {
                const auto candidate = previous[i] + column[i];
                if (candidate > best)
                {
                    best = candidate;
                    bestIndex = i;
                }
            }

            current[j] = best + logEmissions[(size_t) t * (size_t) n + (size_t) j];
            pointers[j] = bestIndex;
        }

        // Every 200 frames, progress moves from 70 towards 95, and a stop returns an empty path.
        if (t % 200 == 0 && stopAt (progress, (int) (70 + 25 * (double) t / frames)))
            return {};
    }

    std::vector<int32_t> path ((size_t) frames, 0);
    // With one chord every frame is chord 0; otherwise the path ends at the best last score, the
    // first of any equal ones.
    if (n >= 2)
    {
        const auto* last = delta.data() + (size_t) (frames - 1) * (size_t) n;
        path.back() = (int32_t) (std::max_element (last, last + n) - last);
    }

    for (int t = frames - 2; t >= 0; --t)
        path[(size_t) t] = back[(size_t) t * (size_t) n + (size_t) path[(size_t) t + 1]];

    return path;
}

// Each run of one label becomes a segment from the time of its first frame to the time of the
// frame after it. The last run ends at the last frame's time. With 0.5 seconds per frame, the path
// 2, 2, 5, 5, 5, 7 gives 0 to 1 and 1 to 2.5, and the single last frame gives nothing.
std::vector<ChordClassifier::LabeledSegment> ChordClassifier::MakeSegments (const std::vector<int32_t>& path,
                                                                            const std::vector<std::string>& labels,
                                                                            double secondsPerFrame,
                                                                            const std::vector<double>& frameTimes)
{
    std::vector<LabeledSegment> segments;
    if (path.empty())
        return segments;

    auto timeOf = [&] (size_t frame)
    {
        if (secondsPerFrame != 0.0)
            return (double) frame * secondsPerFrame;
        // Without a frame length the frame times are used, and a frame past their end takes the
        // last time.
        return frame < frameTimes.size() ? frameTimes[frame] : (frameTimes.empty() ? 0.0 : frameTimes.back());
    };

    auto labelOf = [&] (int32_t index)
    {
        return index >= 0 && (size_t) index < labels.size() ? labels[(size_t) index] : std::string ("N");
    };

    size_t runStart = 0;
    for (size_t f = 1; f < path.size(); ++f)
    {
        if (path[f] != path[runStart])
        {
            segments.push_back ({ timeOf (runStart), timeOf (f), labelOf (path[runStart]) });
            runStart = f;
        }
    }

    const auto last = path.size() - 1;
    if (runStart < last)
        segments.push_back ({ timeOf (runStart), timeOf (last), labelOf (path[runStart]) });

    return segments;
}

//==============================================================================
std::string ChordClassifier::LabLabel (const std::string& label)
{
    // Turns a label into lab form: the quality "m" becomes "min", "mm7" becomes "minmaj7", "m7"
    // becomes "min7" and "6" becomes "maj6", while "maj7" stays as it is. Only the root, the
    // quality and a bass other than "1" reach the result.
    if (label == "N")
        return label;

    std::string root, quality, modifier, bass;
    std::vector<std::string> extensions;
    splitChordLabel (label, root, quality, modifier, bass, &extensions);

    // the splitter lowers the quality's case, which would make "mM7" read as "mm7"
    if (const auto colon = label.find (':'); colon != std::string::npos)
        quality = label.substr (colon + 1, label.find_first_of ("(~/", colon) - colon - 1);

    auto isLetter = [] (char c) { return std::isalpha ((unsigned char) c) != 0; };

    if (quality == "m")
        quality = "min";
    else if (quality.starts_with ("mm"))
        quality = "minmaj" + quality.substr (2);
    else if (quality.size() > 1 && quality[0] == 'm' && ! isLetter (quality[1]))
        quality = "min" + quality.substr (1);
    else if (quality == "6")
        quality = "maj6";

    auto text = quality.empty() ? root : root + ":" + quality;
    if (! bass.empty() && bass != "1")
        text += "/" + bass;

    return text;
}

// The header matches readBlokTransitions: version 1, type '3', the rows, then the columns twice,
// followed by the values in host byte order.
bool ChordClassifier::WriteBlokMatrix (const std::string& path, const Block2d<double>& matrix)
{
    const auto ok = writeReplacing (path, std::ios::binary, [&matrix] (std::ofstream& out)
    {
        auto put = [&out] (const auto& value) { out.write (reinterpret_cast<const char*> (&value), sizeof (value)); };
        out.write ("blok", 4);
        put ((int16_t) 1);
        put ('3');
        put (matrix.rows);
        put (matrix.cols);
        put (matrix.cols);
        out.write (reinterpret_cast<const char*> (matrix.data.data()), (std::streamsize) (matrix.data.size() * sizeof (double)));
    });

    if (! ok)
        std::cerr << "ERROR: WriteBlokMatrix failed to write file: " << path << std::endl;

    return ok;
}

void ChordClassifier::WriteChordLabLine (std::ostream& out, int labelIndex, const std::vector<std::string>& labels,
                                         int bassPitchClass, double start, double end)
{
    static constexpr const char* intervals[12] { "1", "b2", "2", "b3", "3", "4", "b5", "5", "b6", "6", "b7", "7" };
    const auto& label = labels.at ((size_t) labelIndex);
    out << start << ' ' << end << ' ' << label;

    if (bassPitchClass >= 0)
    {
        std::string root, quality, modifier, bass;
        splitChordLabel (label, root, quality, modifier, bass);
        const auto r = parseChordRoot (root.c_str(), false, true);

        // The bass is written as its interval from the root in semitones: root 9 and bass 0 give
        // (0 - 9 + 12) % 12 = 3, written as "/b3". A bass equal to the root adds nothing, and
        // neither does a negative root index.
        if (r >= 0 && r != bassPitchClass % 12)
            out << '/' << intervals[(bassPitchClass - r + 12) % 12];
    }

    out << '\n';
}

void ChordClassifier::writeDiagnostics (const std::string& name) const
{
    if (m_settings.writeScoreMatrices != 0)
    {
        // The name is joined to the folder as a file prefix, giving files such as
        // folder/name_0.scoremat and folder/name_Composite.scoremat.
        const auto folder = m_settings.scoreMatrixFolder + "/" + name;

        for (size_t i = 0; i < m_gmmClassifiers.size(); ++i)
        {
            const auto& scores = m_gmmClassifiers[i]->scores();
            Block2d<double> matrix ((int32_t) scores.size(), scores.empty() ? 0 : (int32_t) scores.front().size());
            for (size_t t = 0; t < scores.size(); ++t)
                std::copy (scores[t].begin(), scores[t].end(), matrix.data.begin() + (std::ptrdiff_t) (t * scores[t].size()));
            WriteBlokMatrix (folder + "_" + std::to_string (i) + ".scoremat", matrix);
        }

        Block2d<double> combined (m_frames, m_labels);
        combined.data = m_combined;
        WriteBlokMatrix (folder + "_Composite.scoremat", combined);
    }

    if (m_settings.writeLabFile != 0 && ! m_gmmClassifiers.empty())
    {
        const auto& gmm = *m_gmmClassifiers.front();
        std::vector<std::string> labLabels;
        for (const auto& label : gmm.labels())
            labLabels.push_back (LabLabel (label));

        const auto segments = MakeSegments (m_labelPath, labLabels, gmm.secondsPerFrame(), gmm.frameTimes());
        const auto path = m_settings.labFileFolder + "/" + name + ".lab";

        const auto ok = writeReplacing (path, std::ios::out, [&] (std::ofstream& out)
        {
            for (const auto& s : segments)
                out << s.start << ' ' << s.end << ' ' << s.label << '\n';
        });

        if (! ok)
            std::cerr << "ERROR: ChordClassifier failed to write file: " << path << std::endl;
    }
}

//==============================================================================
bool ChordClassifier::LoadModels()
{
    auto data = std::make_shared<ChordRecognitionModelData>();
    // A model path with an extension names one binary file; a path without one is a prefix for
    // numbered text files.
    const auto path = fs::path (m_settings.modelFilePath).lexically_normal();

    if (path.has_extension())
    {
        std::ifstream in (path, std::ios::binary);
        if (! in.is_open())
        {
            std::cout << std::endl << "ERROR: ReadChordModelsFromBinaryFile file not found: " << path.string() << std::endl << std::endl;
        }
        else
        {
            std::vector<std::shared_ptr<ModelSet>> sets;
            // The sets are moved into the data only when the binary load succeeds; otherwise no
            // sets remain, and SetModel below decides what follows.
            if (LoadBinaryModels (in, *data, sets))
                data->modelSets = std::move (sets);
        }
    }
    else
    {
        // For the prefix "chords" and bandCount 2, the files chords0.gmmtext and chords1.gmmtext
        // are tried; the first that fails to load ends the list.
        for (int i = 0; i < m_parameters.bandCount; ++i)
        {
            auto set = LoadTextModels (path.string() + std::to_string (i) + ".gmmtext");
            if (set == nullptr)
                break;
            data->modelSets.push_back (std::move (set));
        }
    }

    if (! data->modelSets.empty() && data->modelSets.front() != nullptr)
    {
        GmmClassifier vocabulary (m_settings);
        vocabulary.SetModels (data->modelSets.front());
        // The first set's labels fix the number of chord states n for the initial and transition
        // probabilities.
        const auto n = (int) vocabulary.labels().size();
        data->transitions.logInitial.assign ((size_t) n, std::log (1.0 / n + data->transitions.floor));
        data->transitions.numStates = n;

        if (! m_settings.transitionMatrixPath.empty())
        {
            // A matrix file that fails to read, or whose size differs from n, ends the load with
            // false before SetModel, so the models held before are kept.
            if (! readBlokTransitions (m_settings.transitionMatrixPath, data->transitions) || data->transitions.rows != n)
                return false;
        }
        else
        {
            BuildUniformTransitions (data->transitions, n, m_settings.selfTransitionProbability);
        }
    }

    return SetModel (std::move (data));
}
