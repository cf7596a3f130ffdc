#include "stems/StemsDataModel.h"

#include "models/Identifiers.h"

StemsDataModel::StemsDataModel()
    : m_tree (IDs::Stems)
{
}
