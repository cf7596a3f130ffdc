#include "lyrics/LyricDataModel.h"

#include "models/Identifiers.h"

LyricDataModel::LyricDataModel()
    : m_tree (IDs::Lyric)
{
}

LyricDataModel::~LyricDataModel() = default;
