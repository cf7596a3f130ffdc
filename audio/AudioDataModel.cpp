#include "audio/AudioDataModel.h"

#include "models/Identifiers.h"

AudioDataModel::AudioDataModel()
    : tree (IDs::AudioData)
{
    audioLength.referTo (tree, IDs::audioLength, nullptr, 0.0);
}
