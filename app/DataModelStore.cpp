/*
 * Keeps the registry's hash map at no more than one entry per bucket on average.
 */
#include "app/DataModelStore.h"

DataModelStore::DataModelStore()
{
    m_models.max_load_factor (1.0f);
}
