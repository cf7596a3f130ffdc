/*
 * Gives the side bar's song page its component name and does nothing else.
 */
#include "net/SongInfoComponent.h"

SongInfoComponent::SongInfoComponent()
{
    setName ("SongInfoComponent");
}

SongInfoComponent::~SongInfoComponent() = default;
