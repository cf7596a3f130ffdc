/*
 * Scores chroma frames against chord-quality Gaussian mixtures, trying each model at all twelve
 * roots. LoadTextModels parses a text model file into a ModelSet, and SetModels then builds the
 * label table. Slot 0 is "N", followed by twelve labels per quality in root order C to B, plus
 * lookups from label and quality to index. Classify records the frame timing and has ScoreFrames
 * fill one score row per band row, after which every row is normalised under the settings' mode.
 * The models must be set before classifying, or only the "N" column exists.
 */
#include "analysis/chords/GmmClassifier.h"

#include "analysis/chords/TextSplitting.h"
#include "models/ChordNames.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <set>

namespace
{
// Position k is pitch class k counted up from C. A quality's label at its first index plus k
// therefore names the chord on root k.
constexpr const char* rootNames[12] { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };

/** The chord label suffix of a quality: "min/b3" gives ":m/b3", "maj" gives "". */
std::string labelSuffix (const std::string& qualityText)
{
    // Only a text that splits into exactly two parts gains a bass. Any other text is shortened
    // whole.
    std::vector<std::string> parts;
    TokenizeString (qualityText, '/', parts);

    auto quality = qualityText;
    std::string bass;
    if (parts.size() == 2)
    {
        quality = parts[0];
        bass = parts[1];
    }

    shortenChordQuality (quality);

    std::string suffix;
    // A quality that shortens to empty, such as "maj", adds no ":" part.
    if (! quality.empty())
        suffix = ":" + quality;
    if (! bass.empty())
        suffix += "/" + bass;

    return suffix;
}

void reportModelFileError (const std::string& text, const std::string& path)
{
    std::cout << std::endl << "ERROR: " << text << path << std::endl << std::endl;
}
} // namespace

GmmClassifier::GmmClassifier (const ChordClassifierSettings& settings)
    : m_settings (settings)
{
}

void GmmClassifier::SetModels (std::shared_ptr<ModelSet> set)
{
    // Every table is rebuilt from scratch, so a null set leaves only the "N" label.
    m_modelSet = std::move (set);
    m_modelsByQuality.clear();
    m_labels.clear();
    m_labelIndex.clear();
    m_qualityIndex.clear();
    m_modelDimension = 0;
    m_packed.clear();

    if (m_modelSet != nullptr)
    {
        for (const auto& model : *m_modelSet)
        {
            // A null model still gets a default packed entry, so m_packed stays aligned with the
            // set's positions for the scoring loop.
            m_packed.emplace_back (model != nullptr ? *model : GaussianMixtureDiagonal {});
            if (model != nullptr)
            {
                // emplace keeps the first model of a label, and a later model with the same label
                // is never scored.
                m_modelsByQuality.emplace (model->label, model.get());
                m_modelDimension = std::max (m_modelDimension, model->maxDimension());
            }
        }
    }

    const auto hasNoChordModel = m_modelsByQuality.contains ("N");
    // Each non-N quality takes twelve labels, and "N" takes one. With models maj, min and N there
    // are 12 × 3 - 11 = 25 labels; without an N model, maj and min also give 12 × 3 - 11 = 25.
    const auto labelCount = 12 * ((int) m_modelsByQuality.size() + (hasNoChordModel ? 0 : 1)) - 11;

    m_labels.resize ((size_t) labelCount);
    // "N" holds index 0 whether or not an N model exists, and ScoreFrames always writes that
    // column.
    m_labels[0].assign (1, 'N');
    m_labelIndex["N"] = 0;
    m_qualityIndex["N"] = 0;

    if (m_modelSet == nullptr)
        return;

    int index = 1;

    for (const auto& model : *m_modelSet)
    {
        // a quality's second model has no labels of its own; scoring skips it as well
        if (model == nullptr || model->label == "N" || m_modelsByQuality.at (model->label) != model.get())
            continue;

        // The quality index is its first label. The first quality gets 1, so its labels are 1 to
        // 12 for roots C to B, and the next quality starts at 13.
        m_qualityIndex[model->label] = index;
        const auto suffix = labelSuffix (model->label);

        for (const auto* root : rootNames)
        {
            const auto label = root + suffix;
            m_labels[(size_t) index] = label;
            m_labelIndex[label] = index;
            ++index;
        }
    }
}

bool GmmClassifier::Load (const std::string& path)
{
    // An empty path falls back to the settings' model file.
    const auto& file = path.empty() ? m_settings.modelFilePath : path;
    auto set = LoadTextModels (file);

    // On failure the classifier is left with only the "N" label rather than the earlier models.
    if (set == nullptr)
    {
        reportModelFileError ("Model file not file: ", file);
        SetModels (nullptr);
        return false;
    }

    SetModels (std::move (set));
    return true;
}

bool GmmClassifier::Classify (const ChromaBand& band, double secondsPerFrame)
{
    // Evenly spaced frames: the time list is cleared so only the spacing describes the frames.
    m_secondsPerFrame = secondsPerFrame;
    m_frameTimes.clear();
    ScoreFrames (band);
    return true;
}

bool GmmClassifier::Classify (const ChromaBand& band, const std::vector<double>& frameTimes)
{
    // Spacing 0 marks that the given frame times hold instead.
    m_secondsPerFrame = 0.0;
    m_frameTimes = frameTimes;
    ScoreFrames (band);
    return true;
}

int GmmClassifier::labelIndex (const std::string& label) const
{
    const auto found = m_labelIndex.find (label);
    return found == m_labelIndex.end() ? -1 : found->second;
}

int GmmClassifier::qualityIndex (const std::string& quality) const
{
    const auto found = m_qualityIndex.find (quality);
    return found == m_qualityIndex.end() ? -1 : found->second;
}

void GmmClassifier::ScoreFrames (const ChromaBand& band)
{
    const auto labelCount = m_labels.size();
    // The band is row-major: band.rows frames of band.cols values each. Negative sizes count as 0.
    const auto width = (size_t) std::max (band.cols, 0);

    m_scores.assign ((size_t) std::max (band.rows, 0), {});

    // models may read more values than the band has; those count as silent
    std::vector<double> x (std::max (width, (size_t) m_modelDimension), 0.0);
    std::vector<double> rotations (12 * x.size());
    std::vector<double> row (labelCount);

    for (size_t f = 0; f < m_scores.size(); ++f)
    {
        const auto* values = band.data.data() + f * width;
        double sum = 0.0;

        for (size_t j = 0; j < width; ++j)
        {
            x[j] = values[j];
            sum += x[j];
        }

        // The energy test divides by 12 whatever the width. With 25 labels, a quiet frame gives
        // every chord 0.01 / 24 ≈ 0.000417 and gives "N" the quiet score.
        if (width == 0 || sum * (1.0 / 12.0) < 0.1)
        {
            const auto other = labelCount > 1 ? 0.01 / (double) (labelCount - 1) : 0.0;
            std::fill (row.begin(), row.end(), other);
            row[0] = quietScoreForN;
        }
        else
        {
            // This is only a default. An N model's likelihood overwrites it in
            // scoreEnergeticFrame.
            row[0] = energeticScoreForN;
            scoreEnergeticFrame (x, rotations, width, row);
        }

        m_scores[f] = row;
    }

    // Rows are normalised after all frames are scored, each independently of the others.
    for (auto& r : m_scores)
        normaliseRow (r);
}

void GmmClassifier::scoreEnergeticFrame (const std::vector<double>& x, std::vector<double>& rotations, size_t width,
                                         std::vector<double>& row) const
{
    if (m_modelSet == nullptr)
        return;

    // the twelve rotations of the frame, shared by every model: rotation k moves pitch class k to
    // the root position, so the C-rooted model hears the chord on root k
    const auto size = x.size();
    // Rotation k is rotation k - 1 shifted left by one over the first width values. With a 12-wide
    // band, rotation k[j] = x[(j + k) mod 12], so a C-rooted model scoring rotation 2 hears D as
    // its root. Padding past width is not rotated.
    std::copy (x.begin(), x.end(), rotations.begin());
    for (size_t k = 1; k < 12; ++k)
    {
        auto* rotation = rotations.data() + k * size;
        std::copy_n (rotation - size, size, rotation);
        if (width > 1)
            std::rotate (rotation, rotation + 1, rotation + width);
    }

    for (size_t m = 0; m < m_modelSet->size(); ++m)
    {
        const auto& model = (*m_modelSet)[m];
        // The N model is handled in this loop too. It uses only rotation 0 and writes to column 0.
        if (model == nullptr || m_modelsByQuality.at (model->label) != model.get())
            continue;

        const auto& packed = m_packed[m];
        // The packed path needs a usable packed copy whose dimension fits in one rotation's
        // length; otherwise each root is scored with the model's own Likelihood.
        const bool fast = packed.usable() && (size_t) packed.dimension() <= size;
        const bool noChord = model->label == "N";
        // Non-N models write twelve consecutive columns from their quality index, one per root.
        auto* out = row.data() + (noChord ? 0 : (size_t) m_qualityIndex.at (model->label));
        const auto rootCount = noChord ? 1 : 12;

        if (fast)
            packed.Likelihoods (rotations.data(), rootCount, (int) size, out);
        else
            for (int k = 0; k < rootCount; ++k)
                out[k] = model->Likelihood (rotations.data() + (size_t) k * size);
    }
}

void GmmClassifier::normaliseRow (std::vector<double>& row) const
{
    switch (m_settings.normalisationMode)
    {
        // Divides by the sum of magnitudes. An all-zero row is left as it is.
        case 1:
        {
            double sum = 0.0;
            for (auto v : row)
                sum += std::abs (v);
            if (sum > 0.0)
                for (auto& v : row)
                    v /= sum;
            break;
        }

        case 2:
        {
            double squares = 0.0;
            for (auto v : row)
                squares += v * v;
            const auto norm = std::sqrt (squares);
            for (auto& v : row)
                v = norm > 1e-4 ? v / norm : 1.0 / std::sqrt ((double) row.size());
            break;
        }

        case 3:
        {
            if (row.empty())
                break;
            const auto [low, high] = std::minmax_element (row.begin(), row.end());
            const auto min = *low, range = *high - *low;
            for (auto& v : row)
                v = range > 0.0 ? (v - min) / range : 0.0;
            break;
        }

        // Any other mode leaves the scores unnormalised.
        default:
            break;
    }
}

//==============================================================================
std::shared_ptr<ModelSet> LoadTextModels (const std::string& path)
{
    std::ifstream file (path);
    if (! file.is_open())
    {
        reportModelFileError ("Model file not file: ", path);
        return {};
    }

    // Each parse failure prints the message with the path and returns null, discarding every model
    // read so far.
    auto fail = [&path] (const std::string& text)
    {
        reportModelFileError (text, path);
        return std::shared_ptr<ModelSet>();
    };

    std::string line, word;
    int modelCount = 0;
    // The first line is skipped, and then a word and the model count are read. A negative count is
    // rejected, while 0 gives an empty set.
    std::getline (file, line);
    if (! (file >> word >> modelCount) || modelCount < 0)
        return fail ("Model file has no model count: ");

    auto set = std::make_shared<ModelSet>();
    std::set<std::string> labels;

    for (int m = 0; m < modelCount; ++m)
    {
        auto model = std::make_unique<GaussianMixtureDiagonal>();
        int componentCount = 0;

        if (! (file >> word >> componentCount))
            return fail ("Model file ends early: ");

        // The label is whatever follows the first colon of the word, or the whole word without
        // one. A word ending in ":" yields "N".
        const auto colon = word.find (':');
        model->label = colon == std::string::npos ? word : word.substr (colon + 1);
        if (model->label.empty())
            model->label.assign (1, 'N');

        // The bound keeps the likelihood within its fixed per-component scratch.
        if (componentCount < 1 || componentCount > GaussianMixtureDiagonal::maxComponents)
            return fail ("Model file has a model with an unusable component count: ");

        // Duplicate labels are rejected here, so SetModels never sees two models of one quality
        // from this loader.
        if (! labels.insert (model->label).second)
            return fail ("Model file holds the label " + model->label + " twice: ");

        model->componentCount = componentCount;
        model->weights.resize ((size_t) componentCount);
        for (auto& w : model->weights)
            file >> w;

        model->components.resize ((size_t) componentCount);

        for (auto& c : model->components)
        {
            int ignored = 0;
            // Each component gives its dimension and one further integer that is read and dropped,
            // then the means and variances.
            file >> c.dimension >> ignored;
            if (! file || c.dimension < 1)
                return fail ("Model file has a component without dimensions: ");

            c.mean.resize ((size_t) c.dimension);
            c.variance.resize ((size_t) c.dimension);
            for (auto& v : c.mean)
                file >> v;
            for (auto& v : c.variance)
                file >> v;

            if (! file)
                return fail ("Model file ends early: ");

            // The test !(v > 0) also rejects NaN. Infinite variances are rejected as well, since
            // they would make the normaliser zero.
            if (std::any_of (c.variance.begin(), c.variance.end(), [] (double v) { return ! (v > 0.0) || ! std::isfinite (v); }))
                return fail ("Model file has a variance that is not positive: ");
        }

        // Coefficients are cached before the model joins the set, so every returned model is ready
        // for Likelihood.
        model->computeCoefficients();
        set->push_back (std::move (model));
    }

    return set;
}
