/*
 * Stores the playlists model it was given and names itself "FileBrowser".
 */
#include "playlists/FileBrowser.h"

FileBrowser::FileBrowser (PlaylistsDataModel& model) : playlistsModel (model)
{
    setName ("FileBrowser");
}

FileBrowser::~FileBrowser() = default;
