// English texts of the About dialogs, the outside editor's notices, the links and the toolbars'
// context menu.

#include "Kfm5ResourceIds.h"
#include "Kfm5Resources.h"

namespace {

// Pairs each id with its English text. Dialog template ids give the dialog captions.
// IDS_FRAME_CHANGED keeps one "%d", which the caller fills with the frame's number.
constexpr KfmStringResource kStrings[] = {
    {kfm5res::IDD_ABOUT, "About Keldo Flimmer 5"},
    {kfm5res::IDC_ABOUT_TITLE, "Keldo Flimmer 5"},
    {kfm5res::IDC_ABOUT_VERSION, "Version 5.0 (build 3000.2)"},
    {kfm5res::IDC_ABOUT_COPYRIGHT, "Copyright \xA9 KELDO"},
    {kfm5res::IDC_ABOUT_NOTE, "An editor for animated GIF pictures."},
    {kfm5res::IDC_ABOUT_DETAILS, "&Details..."},
    {kfm5res::IDS_ABOUT_WEB_LINK, "Keldo Flimmer on the web"},
    {kfm5res::IDS_ABOUT_MAIL_LINK, "Write to us"},
    {kfm5res::IDS_ABOUT_MAIL_ADDRESS, "mailto:flimmer@keldo.example"},
    {kfm5res::IDD_ABOUT_DETAILS, "About Keldo Flimmer 5: Details"},
    {kfm5res::IDS_ABOUT_DETAILS_TEXT,
     "Keldo Flimmer 5 is built with Qt, zlib, libpng, libjpeg, libtiff, OpenCV and FFmpeg.\n"
     "Each of these libraries keeps its own licence and copyright."},
    {kfm5res::IDD_MSG_EDITOR, "Outside Editor"},
    {kfm5res::IDS_MSG_EDITOR_TEXT,
     "This frame is already open in the outside editor. That edit ends now: changes saved "
     "there afterwards are no longer taken back into the animation."},
    {kfm5res::IDC_MSG_EDITOR_SHOW_NEXT_TIME, "&Show this message next time"},
    {kfm5res::IDD_FRAME_CHANGED, "Frame Changed"},
    {kfm5res::IDS_FRAME_CHANGED,
     "Frame %d was changed in the outside editor. Do you want to take the changed picture "
     "into the animation?"},
    {kfm5res::IDC_FRAME_CHANGED_END_EDIT, "&End editing this frame outside"},
    {kfm5res::IDS_LINK_OPEN_FAILED,
     "The link could not be opened. Is a web browser set up on this computer?"},
    {kfm5res::IDS_MAIL_LINK_OPEN_FAILED,
     "The link could not be opened. Is a mail program set up on this computer?"},
};

// The menu is kept as resource-script text with literal command ids, not names. So 20050, 20051,
// 20049 and 59393 must stay equal to ID_VIEW_TOOLBAR_STANDARD, ID_VIEW_TOOLBAR_ANIMATION,
// ID_VIEW_TOOLBAR_FRAMES and ID_VIEW_STATUS_BAR, or the items send the wrong commands.
constexpr const char kToolbarMenu[] = R"(POPUP "Toolbars"
    MENUITEM "&Standard", 20050
    MENUITEM "&Animation", 20051
    MENUITEM "&Frames", 20049
    MENUITEM SEPARATOR
    MENUITEM "Status &Bar", 59393
END
)";

// The length is sizeof minus 1, so the raw string's terminating null is left out of the menu
// bytes.
const KfmBinaryResource kResources[] = {
    {RT_MENU, kfm5res::kToolbarMenu, reinterpret_cast<const unsigned char*>(kToolbarMenu),
     sizeof kToolbarMenu - 1},
};

} // namespace

// Writes the element count through count, so count must not be null. The returned array has static
// storage and stays valid for the whole run.
const KfmStringResource* kfm5AboutStrings(std::uint32_t* count) {
    *count = sizeof kStrings / sizeof kStrings[0];
    return kStrings;
}

// Works like kfm5AboutStrings; here the count is 1, the toolbar menu alone.
const KfmBinaryResource* kfm5AboutResources(std::uint32_t* count) {
    *count = sizeof kResources / sizeof kResources[0];
    return kResources;
}
