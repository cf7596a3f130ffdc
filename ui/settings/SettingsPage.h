#pragma once

class AppSettings;

/** A page of the settings dialog whose edits wait for Ok: the page works on copies of the settings
    and writes them back only when the dialog applies it. Message thread only. */
class SettingsPage
{
public:
    virtual ~SettingsPage() = default;

    /** Writes the page's edits into the settings and tells whoever does not follow them by itself. */
    virtual void applySettings (AppSettings& settings) = 0;
};
