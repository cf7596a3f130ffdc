#include "playlists/PlaylistsDataModel.h"

PlaylistsDataModel::PlaylistsDataModel() = default;

PlaylistsDataModel::~PlaylistsDataModel() = default;
