#include "models/SongSheetDataModel.h"

#include "models/Identifiers.h"

SongSheetDataModel::SongSheetDataModel()
    : m_tree (IDs::SongSheet)
{
}

SongSheetDataModel::~SongSheetDataModel() = default;
