# The standard strings the framework itself needs: dialog buttons, standard menu commands and
# titles, window commands, the settings and about surfaces and the colour picker's controls.
# Keys are namespaced zub_* so that an application's own catalog never clashes with them by
# accident; an application overrides any of them by defining the same key in its own catalog.
# English is the ultimate fallback for every key.
# Every key must be an identifier: a build step reads this file and generates the key constants
# zub::localization::key::<key> and the typed accessors zub::res::str::<key>, so adding a
# message here adds its accessors.

## Dialog buttons
zub_ok = OK
zub_cancel = Cancel
zub_yes = Yes
zub_no = No
zub_done = Done
zub_save = Save
zub_open = Open
zub_open_folder = Choose Folder
zub_close = Close
zub_delete = Delete

## Standard menu commands
zub_cut = Cut
zub_copy = Copy
zub_paste = Paste
zub_select_all = Select All
zub_undo = Undo
zub_redo = Redo
zub_about = About
zub_quit = Quit
zub_preferences = Preferences
zub_minimize = Minimize
zub_fullscreen = Enter Full Screen

## Standard menu titles and application-name commands
zub_edit = Edit
zub_about_app = About {$app}
zub_quit_app = Quit {$app}

## Window management
zub_window = Window
zub_new_window = New Window
zub_zoom = Zoom
zub_bring_all_front = Bring All to Front

## Settings pieces, menu titles and application-menu commands
zub_settings_language = Language
zub_settings_theme = Appearance
zub_theme_light = Light
zub_theme_dark = Dark
zub_theme_system = System
zub_toggle_sidebar = Toggle Sidebar
zub_file = File
zub_view = View
zub_help = Help
# The toolbar button that opens the application menu
zub_menu = Menu
zub_services = Services
zub_hide = Hide
zub_hide_others = Hide Others
zub_show_all = Show All

## Drawn colour picker: accessible names of its controls (the panel shows no captions)
zub_color = Colors
zub_color_hue = Hue
zub_color_shade = Saturation and brightness
zub_color_opacity = Opacity

## Settings and about surfaces
zub_settings = Settings
zub_check_for_updates = Check for Updates…
zub_settings_general = General
zub_settings_updates = Updates
zub_about_version = Version {$version}
zub_about_build = Build {$build}
zub_about_website = Website
zub_about_source = Source Code
zub_about_privacy = Privacy Policy
zub_about_licenses = Licenses
zub_about_acknowledgements = Acknowledgements
zub_settings_done = Done
