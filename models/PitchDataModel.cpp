#include "models/PitchDataModel.h"

#include "models/Identifiers.h"

PitchDataModel::PitchDataModel()
    : m_tree (IDs::PitchViewer)
{
}

PitchDataModel::~PitchDataModel() = default;
