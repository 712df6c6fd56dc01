# Vitrello: the application's English texts.

## about
about_group_app = App
about_group_controls = Controls
about_group_data = Data
about_group_graphics = Graphics
about_group_layout = Layout
about_group_navigation = Navigation
about_group_platform = Platform
about_id = Application ID
about_link_docs = Documentation
about_link_source = Source code
about_link_zub = About Zub
about_links_subtitle = Where to read more about the framework
about_links_title = Links
about_locale = Locale
about_model = Device model
about_os = Operating system
about_stat_groups = Groups
about_stat_languages = Languages
about_stat_pages = Pages
about_text = Vitrello is the gallery of the Zub framework: every page shows one capability running on this desktop.
about_toolkit = Toolkit

## activity
activity_off = Activity indicator stopped
activity_on = Activity indicator running

## alert
alert_body = This is a simple alert with a single button.
alert_title = Heads up

## app
app_title = Vitrello

## apple
apple_sign_in = Sign in with Apple
apple_signed_in = Signed in as { $user }
apple_title = Apple

## async
async_data_cancel = Cancel
async_data_edit = Change the request
async_data_fail = Fail next load
async_data_failed = Loading failed
async_data_loading = Loading…
async_data_note = A resource reloads whenever its request changes; older answers are dropped.
async_data_refresh = Refresh
async_data_refreshing = Refreshing…
async_data_retained = Showing the previous value while loading
async_data_source = Source
async_data_title = Async data
async_data_value = { $source } answered request { $request }

## badge
badge_android_note = Launcher badges depend on the desktop’s support.
badge_caps_emulated = Badge shown by the application itself
badge_caps_native = Badge shown by the desktop
badge_caps_none = Badges are not available
badge_clear = Clear badge
badge_count = { $count }
badge_count_label = Count
badge_last = Last change
badge_minus = Decrease
badge_plus = Increase
badge_set = Set badge
badge_set_text = Set text badge
badge_status_cleared = Badge cleared
badge_status_idle = No badge yet
badge_status_set = Badge set to { $count }
badge_status_text = Text badge set

## bench
bench_count = Rows
bench_parameters = Parameters
bench_rows = { $rows ->
    [one] { $rows } row
   *[other] { $rows } rows
}
bench_rows_one = One row
bench_rows_other = Many rows
bench_seed = Seed
bench_tab_swiftui = Reference
bench_tab_zub = Zub

## biometrics
biometrics_authenticate = Authenticate
biometrics_availability_label = Availability
biometrics_biometry_label = Biometry
biometrics_cancel = Cancel
biometrics_credential_label = Device credential
biometrics_idle = Not asked yet
biometrics_prompting = Waiting for the prompt…
biometrics_reason_placeholder = Why the app asks
biometrics_support_label = Support
biometrics_title = Biometric prompt
biometrics_verified = Verified with { $method }

## camera
camera_flip = Switch camera
camera_last_photo_section = Last photo
camera_no_photo = No photo yet
camera_permission_label = Permission
camera_permission_section = Access
camera_photo_label = Photo
camera_photo_size = { $width } × { $height } · { $name }
camera_state_label = State
camera_take_photo = Take photo
camera_viewfinder_section = Viewfinder

## cancel
cancel = Cancel

## chocolate
chocolate = chocolate

## clipboard
clipboard_copied = Copied to the clipboard
clipboard_copy = Copy
clipboard_copy_failed = Copying failed
clipboard_empty = The clipboard is empty
clipboard_idle = Nothing copied yet
clipboard_paste = Paste
clipboard_pasted = Pasted from the clipboard
clipboard_placeholder = Text to copy

## cmd
cmd_add = Add
cmd_appearance_dark = Dark
cmd_appearance_light = Light
cmd_appearance_system = Follow the system
cmd_clear_recording = Clear recording
cmd_delete = Delete
cmd_pause = Pause
cmd_play = Play script
cmd_record = Record
cmd_resume = Resume
cmd_screenshot = Save screenshot…
cmd_star = Star page
cmd_stop_recording = Stop recording
cmd_toggle_pseudo_locale = Toggle pseudo-locale
cmd_unstar = Remove star

## color
color_blue = Blue
color_green = Green
color_orange = Orange
color_red = Red

## commands
commands_add = Add command
commands_title = Commands

## compose
compose_card_body = Cards group related content and adapt to the window.
compose_card_title = A card
compose_env_value = This text follows the environment’s locale.

## confirm
confirm_body = Do you want to continue?
confirm_title = Confirm

## counter
counter_value = { $count ->
    [one] Tapped { $count } time
   *[other] Tapped { $count } times
}

## cover
cover_dismiss = Dismiss
cover_title = Full-screen cover

## crash
crash_abort = Abort the process
crash_abort_label = Abort
crash_clear = Clear reports
crash_contained = Raise a contained panic
crash_contained_label = Contained panic
crash_empty = No crash reports
crash_report_section = Last report
crash_segv = Crash with a segmentation fault
crash_segv_label = Segmentation fault
crash_send = Send report
crash_trigger_section = Trigger a crash

## ctl
ctl_a11y_heading = Accessibility
ctl_accessibility = Accessible label
ctl_activity = Activity indicator
ctl_announce = Announce
ctl_announce_emulated = Announcements are shown, not spoken, on this desktop.
ctl_announce_hint = Sends a message to screen readers.
ctl_announced_times = Announced { $count } times
ctl_badge = Badge
ctl_bordered = Bordered
ctl_buttons = Buttons
ctl_color = Colour
ctl_combo_box = Combo box
ctl_combo_note = Type a value or pick one from the list.
ctl_composed = Composed
ctl_composed_stepper = Composed stepper
ctl_date = Date
ctl_destructive = Destructive
ctl_disabled = Disabled
ctl_divider = Divider
ctl_gauge = Gauge
ctl_icon_label = Icon and label
ctl_icon_only = Icon only
ctl_image = Image
ctl_indicators = Indicators
ctl_link = Link
ctl_link_text = Open the project page
ctl_notes_placeholder = Notes
ctl_off = Off
ctl_on = On
ctl_pickers = Pickers
ctl_plain = Plain
ctl_press = Press me
ctl_presses = Presses
ctl_progress = Progress
ctl_prominent = Prominent
ctl_search_field = Search field
ctl_slider = Slider
ctl_spinner = Spinner
ctl_state = State
ctl_stepped = Stepped
ctl_stepper = Stepper
ctl_switches = Switches
ctl_text_area = Text area
ctl_text_entry = Text entry
ctl_text_field = Text field
ctl_time = Time
ctl_tinted = Tinted
ctl_toggle = Toggle

## cursors
cursors_busy_title = Busy
cursors_drag_title = Drag
cursors_emulated = Cursor drawn by the application
cursors_hint = Move the pointer over each area to see its cursor.
cursors_native = System cursor
cursors_native_none = No system cursors here
cursors_native_title = System cursors
cursors_nested_inner = Inner area
cursors_nested_outer = Outer area
cursors_nested_title = Nested areas
cursors_reactive_pick = Pick a cursor
cursors_reactive_title = Cursor from a signal
cursors_resize_title = Resize
cursors_shapes_title = Shapes
cursors_support_label = Support
cursors_support_title = Cursor support
cursors_unsupported = Cursors are not available

## date
date_bounded = Within this year
date_compact = Compact
date_picked = Picked date

## dates
dates_composed = Date and time
dates_composed_section = Combined
dates_date_section = Dates
dates_time_section = Times

## decrement
decrement = Decrease

## delete
delete = Delete
delete_body = This cannot be undone.
delete_title = Delete this item?

## detail
detail_about = What this gallery is and where it runs
detail_animation = Animated values, springs and transitions
detail_benchmark = Build and update many rows
detail_camera = Viewfinder and photos
detail_canvas = Drawing with paths, text and images
detail_charts = Charts with interaction and animation
detail_content_list = Rows with swipe actions and reordering
detail_controls = Buttons, toggles, sliders and pickers
detail_crash_reporting = Crash records and reports
detail_cursors = Pointer shapes per area
detail_dates = Date and time pickers
detail_drag_drop = Drag and drop between pieces and apps
detail_feedback = Toasts, popovers and tooltips
detail_feeds = Live timelines and picture feeds
detail_files = Open, save and remember files
detail_focus = Keyboard focus and its order
detail_gestures = Taps, presses, drags and pinches
detail_grid = Grids with spanning cells
detail_images = Loading, scaling and effects
detail_keyboard = Keys, modifiers and shortcuts
detail_layout = Stacks, wrapping and custom layouts
detail_list = Long lists, sections and selection
detail_localization = Languages, numbers and dates
detail_lottie = Vector animations from files
detail_map = Vector maps with markers
detail_media = Audio and video playback
detail_menus = Menus, context menus and dialogs
detail_model = Records with undo and redo
detail_network = HTTP requests and WebSockets
detail_notify = Notifications and badges
detail_pager = Swipe through pages
detail_physics = Gravity, collisions and springs
detail_push = Push messages through a relay
detail_query = Queries over a database
detail_resources = Bundled data and images
detail_scripting = Record and replay scripts
detail_security = Keychain, biometrics and passkeys
detail_settings = Preferences and their storage
detail_sign_in = OAuth and OpenID Connect
detail_speech = Speech and haptic feedback
detail_split = Split views and dividers
detail_stack = Push, pop and covers
detail_styles = Fills, borders, shadows and transforms
detail_system = Device, battery, sensors and back
detail_tabs = Tabs with badges
detail_text = Fonts, weights and styled text
detail_text_areas = Multi-line editing
detail_text_fields = Single-line input
detail_toolbars = Toolbar items and search
detail_tree = Outlines with expanding rows
detail_tweaks = Small refinements of pieces
detail_web_view = Web pages and the JavaScript bridge

## dnd
dnd_accept = Drop here
dnd_choose_file = Choose a file to drag
dnd_data = Dropped { $count } bytes of { $mime }
dnd_disallowed = This target does not accept that kind of data.
dnd_empty = Nothing dropped yet
dnd_hint = Drag text, images or files onto the target.
dnd_new_window = Drag out to open a new window
dnd_ready = Ready for a drop

## env
env_height_class = Height class
env_off = Off
env_on = On
env_reduce_motion = Reduce motion
env_title = Environment
env_width_class = Width class

## feedback
feedback_close = Close
feedback_draft = Draft text
feedback_length = Length
feedback_long = Long
feedback_medium = Medium
feedback_narrow = Narrow window
feedback_open = Open
feedback_popover = Popover
feedback_popover_help = A popover points at the control that opened it.
feedback_popover_long = Popovers hold more than a line: a short form, a list of choices or a few paragraphs of help.
feedback_popover_medium = Popovers close when you click elsewhere.
feedback_popover_short = Hello from a popover.
feedback_short = Short
feedback_show = Show
feedback_toast = Toast
feedback_toast_help = A toast appears briefly and goes away on its own.
feedback_toast_long = Saved. Your changes are kept on this device and will be there the next time you open the app.
feedback_toast_medium = Saved to your documents.
feedback_toast_short = Saved
feedback_tooltip = Tooltip
feedback_tooltip_help = Hover over the button to see its tooltip.
feedback_tooltip_long = Tooltips name a control and may add a short explanation of what it does.
feedback_tooltip_medium = Saves the current document
feedback_tooltip_short = Save

## field
field_done = Done
field_name = Name
field_name_hint = Your name

## flavor
flavor_add = Add flavour
flavor_placeholder = Flavour name
flavor_title = Flavours

## fmt
fmt_date = { DATETIME($d, dateStyle: "long") }
fmt_date_label = Date
fmt_datetime = { DATETIME($dt, dateStyle: "medium", timeStyle: "short") }
fmt_datetime_label = Date and time
fmt_fraction = { NUMBER($n, minimumFractionDigits: 2) }
fmt_fraction_label = Fraction
fmt_number = { NUMBER($n) }
fmt_number_label = Number
fmt_percent = { NUMBER($p, style: "percent") }
fmt_percent_label = Percent
fmt_sorted_label = Sorted
fmt_time = { DATETIME($t, timeStyle: "short") }
fmt_time_label = Time

## focus
focus_blur_btn = Clear focus
focus_bool_placeholder = Focus me
focus_bool_section = Focus from a flag
focus_city_label = City
focus_clear = Clear
focus_current_label = Focused field
focus_email_label = Email
focus_focus_btn = Focus
focus_group_section = Focus group
focus_name_label = Name
focus_next = Next field
focus_probe_button = Button
focus_probe_caption = Tab through the controls to see which ones take focus.
focus_probe_section = Focusable controls
focus_probe_slider = Slider
focus_probe_toggle = Toggle
focus_state_label = Focus state
focus_state_off = Not focused
focus_state_on = Focused

## fruit
fruit_apple = Apple
fruit_banana = Banana
fruit_cherry = Cherry
fruit_date = Date
fruit_elderberry = Elderberry

## gauge
gauge_value_label = Value

## google
google_client_placeholder = Client ID
google_sign_in = Sign in with Google
google_signed_in = Signed in as { $id }
google_title = Google

## grid
grid_col_name = Name
grid_col_points = Points
grid_col_wins = Wins
grid_day_n = Day { $n }
grid_event_focus = Focus time
grid_event_review = Review
grid_month_title = Month
grid_sizing_content = Sized by content
grid_sizing_fixed = Fixed width
grid_sizing_longer = A longer cell that needs more room
grid_sizing_short = Short
grid_stress_add = Add rows
grid_stress_bump = Bump values
grid_tab_basics = Basics
grid_tab_composite = Composite
grid_tab_sizing = Sizing
grid_tab_spanning = Spanning
grid_tab_stress = Stress

## group
group_app = App
group_controls = Controls
group_data = Data
group_graphics = Graphics
group_layout = Layout
group_navigation = Navigation
group_overview = Overview
group_platform = Platform
group_starred = Starred

## half
half_level = Level
half_readout = Level { $level }
half_title = Half sheet

## haptics
haptics_error = Error
haptics_heavy = Heavy
haptics_last = Last played
haptics_last_played = Played { $style }
haptics_light = Light
haptics_medium = Medium
haptics_none = Nothing played yet
haptics_selection = Selection
haptics_song_cascade = Cascade
haptics_song_celebration = Celebration
haptics_song_heartbeat = Heartbeat
haptics_song_levelup = Level up
haptics_songs_caption = Patterns
haptics_success = Success
haptics_supported_no = Haptics are not available on this device
haptics_supported_yes = Haptics are available
haptics_warning = Warning

## http
http_checking = Checking…
http_idle = Not checked yet

## increment
increment = Increase

## item
item_none = Nothing selected
item_untitled = Untitled

## items
items_empty = No items

## keychain
keychain_backend_label = Backend
keychain_entries_label = Entries
keychain_entries_none = No entries
keychain_idle = Nothing done yet
keychain_key_label = Key
keychain_key_placeholder = Item name
keychain_level_first_unlock = After first unlock
keychain_level_presence = User presence
keychain_level_unlocked = While unlocked
keychain_presence_reason = Confirm it is you to read this secret
keychain_protection_label = Protection
keychain_read = Read
keychain_read_presence = Read with presence check
keychain_read_value = Read: { $value }
keychain_remove = Remove
keychain_removed = Removed { $key }
keychain_save = Save
keychain_saved = Saved { $key }
keychain_secret_label = Secret
keychain_secret_placeholder = Secret value
keychain_support_label = Support
keychain_title = Keychain

## list
list_activated = Opened row { $row }
list_add = Add
list_align = Scroll alignment
list_align_center = Centre
list_align_end = End
list_align_nearest = Nearest
list_align_start = Start
list_caption = { $count } rows
list_clear_selection = Clear selection
list_delete = Delete
list_empty = The list is empty.
list_footer = { $count } rows in total
list_insert = Insert
list_opt_automatic = Automatic
list_opt_content = Content
list_opt_default = Default
list_opt_delete = Swipe to delete
list_opt_editing = Editing
list_opt_gestures_footer = Gestures depend on the platform’s support.
list_opt_inset_grouped = Inset grouped
list_opt_inset_hint = Rows sit on rounded cards.
list_opt_item = Item
list_opt_multi = Multiple selection
list_opt_off = Off
list_opt_on = On
list_opt_plain = Plain
list_opt_pull = Pull to refresh
list_opt_reorder = Reorder
list_opt_row_height = Row height
list_opt_sections = Sections
list_opt_separators = Separators
list_opt_swipe = Swipe actions
list_opt_uniform = Uniform
list_options = Options
list_options_behavior = Behaviour
list_options_gestures = Gestures
list_options_layout = Layout
list_options_title = List options
list_order = Order: { $rows }
list_remove = Remove
list_remove_all = Remove all
list_reorder_hint = Drag rows to change their order.
list_reset = Reset
list_row = Row { $n }
list_row_note = A second line of detail for this row
list_row_note_long = Rows sized by their content grow to fit longer text, like this third line, which wraps in a narrow window.
list_section = Rows { $first }–{ $last }
list_selection = { $count ->
    [one] { $count } selected: { $rows }
   *[other] { $count } selected: { $rows }
}
list_selection_none = Nothing selected
list_shuffle = Shuffle
list_swipe_deselect = Deselect
list_swipe_select = Select
list_visible = Showing rows { $first } to { $last }
list_visible_first = First visible row: { $first }
list_visible_none = No rows visible

## loc
loc_current_label = Current locale
loc_dates_section = Dates
loc_live_note = Texts, numbers and dates change as soon as you pick another language.
loc_locale_section = Language
loc_numbers_section = Numbers
loc_plurals_section = Plurals
loc_reset = Use the system language
loc_sorting_section = Sorting

## location
location_accuracy = Accuracy
location_altitude = Altitude
location_coords = { $lat }, { $lon }
location_permission = Location permission
location_start = Start updates
location_stop = Stop updates
location_unavailable = Location is not available
location_unknown = Unknown
location_waiting = Waiting for a position…

## map
map_fit = Show all markers
map_fly = Fly to the next sight
map_load_failed = The map could not be loaded.
map_locate = Show my location
map_locate_failed = { $why ->
    [denied] Location access was denied.
    [off] Location services are off.
    [timeout] Finding your location took too long.
    [unavailable] Your location is not available.
   *[other] Your location could not be found.
}
map_locating = Finding your location…
map_missing_api_key = This map provider needs an API key.
map_north = North up
map_play_services_unavailable = The map service is not available on this device.
map_provider_apple = Apple Maps
map_provider_google = Google Maps
map_provider_osm = OpenStreetMap
map_readout = { $status ->
    [ready] Ready
    [failed] Failed: { $reason }
   *[loading] Loading
} · { $lat }, { $lng } · zoom { $zoom } · { $bearing ->
    [0] North up
   *[other] Bearing { $bearing }°
}
map_rotate = Rotate
map_sight = { $sight ->
    [center] Island center
    [coast] East coast
    [trafalgar] Trafalgar Square
    [here] Your location
   *[bridge] Tower Bridge
}
map_source_bright = Bright
map_source_colorful = Colourful
map_source_colorful_dark = Colourful dark
map_source_dark = Dark
map_source_fiord = Fiord
map_source_liberty = Liberty
map_source_positron = Positron
map_source_sample = Sample island
map_tap_feature = { $layer }: { $name }
map_tap_layer = Layer { $layer }
map_tap_marker = Marker: { $sight ->
    [center] Island center
    [coast] East coast
    [trafalgar] Trafalgar Square
    [here] Your location
   *[bridge] Tower Bridge
}
map_tap_nothing = Nothing here
map_tap_prompt = Tap the map or a marker.

## menu
menu_actual_size = Actual Size
menu_appearance = Appearance
menu_archive = Archive
menu_clear_menu = Clear Menu
menu_context = Right-click for more
menu_copy_image = Copy Image
menu_duplicate = Duplicate
menu_edit = Edit
menu_file = File
menu_forward = Forward
menu_get_info = Get Info
menu_inbox = Inbox
menu_move_to = Move To
menu_open = Open
menu_open_recent = Open Recent
menu_reload = Reload
menu_rename = Rename
menu_reply = Reply
menu_save = Save
menu_save_as = Save As…
menu_save_image = Save Image
menu_script = Script
menu_share = Share
menu_view = View

## menus
menus_appmenu_section = Application menu
menus_context_section = Context menus
menus_dialogs_section = Dialogs
menus_last = Last command
menus_lifecycle = Lifecycle
menus_messages_section = Messages
menus_photo_section = Photo
menus_target = Right-click here

## mix
mix_custom = Custom mix

## modal
modal_alert = Alert
modal_confirm = Confirmation
modal_delete = Delete confirmation
modal_prompt = Prompt
modal_result_label = Result
modal_sheet = Sheet

## model
model_add = Add task
model_caption = { $count } tasks
model_cost = { $paths } paths over { $nodes } nodes
model_delete = Delete task
model_hide_done = Hide completed
model_redo = Redo
model_selected = Selected: { $title }
model_selected_none = No task selected
model_storage_file = Stored in { $file }
model_storage_memory = Kept in memory only
model_undo = Undo

## msg
msg_subject_one = Lunch on Friday?
msg_subject_three = Photos from the trip
msg_subject_two = Meeting notes

## name
name_placeholder = Name

## nav
nav_about = About
nav_animation = Animation
nav_badge = Badge
nav_battery = Battery
nav_benchmark = Benchmark
nav_camera = Camera
nav_canvas = Canvas
nav_charts = Charts
nav_clipboard = Clipboard
nav_compose = Cards & environment
nav_content_list = Content list
nav_controls = Controls
nav_crash = Crash reporting
nav_cursors = Cursors
nav_dates = Dates
nav_deviceinfo = Device
nav_drag_drop = Drag and drop
nav_feedback = Feedback
nav_feeds = Feeds
nav_files = Files
nav_files_storage = Files & storage
nav_focus = Focus
nav_gestures = Gestures
nav_grid = Grid
nav_haptics = Haptics
nav_images = Images
nav_items = Items
nav_keyboard = Keyboard
nav_layout = Layout
nav_list = List
nav_localization = Localization
nav_location = Location
nav_lottie = Animation files
nav_map = Map
nav_media = Media
nav_menus = Menus & commands
nav_model = Model
nav_network_http = Network
nav_notify = Notifications
nav_notify_badge = Notifications & badges
nav_pager = Pager
nav_physics = Physics
nav_prefs = Preferences
nav_push = Push messages
nav_query = Query
nav_resources = Resources
nav_scripting = Scripting
nav_security = Security
nav_sensors = Sensors
nav_signin = Sign-in
nav_sound = Sound
nav_speech_haptics = Speech & haptics
nav_split = Split view
nav_stack = Stack
nav_styles = Styles
nav_system = System
nav_tabs = Tabs
nav_text = Text
nav_textareas = Text areas
nav_textfields = Text fields
nav_toolbars = Toolbars
nav_tree = Tree
nav_tweaks = Tweaks
nav_webview = Web content

## net
net_average = Session average: upload { $upload } KiB/s · download { $download } KiB/s
net_body = Body
net_cancel = Cancel
net_cancelled = Cancelled
net_closed = Closed
net_connected = Connected
net_download_preset = Download sample
net_error = Error: { $error }
net_failure_value = { $rate } % failures
net_failures = Failures
net_headers = Headers
net_intercept = Intercept requests
net_message = Message
net_method = Method
net_native = Native client
net_native_only = Only with the native client
net_offline = Offline
net_options = Options
net_pause = Pause
net_provider = Provider
net_provider_note = The provider decides how requests travel.
net_rate = Rate
net_real_down = Real download
net_real_up = Real upload
net_received = Received { $bytes } bytes
net_request = Request
net_reqwest = Built-in client
net_seconds = seconds
net_send_request = Send request
net_series = Series
net_sim_down = Simulated download
net_sim_up = Simulated upload
net_simulation = Network simulation
net_speed = Speed
net_speed_value = { $speed } KiB/s
net_statistics = Statistics
net_timeout = Timeout
net_timeout_value = { $seconds } s
net_totals = Sent { $sent } bytes · received { $received } bytes · active { $active } · failed { $failed }
net_transport = Transport
net_upload_preset = Upload sample
net_url = Address
net_ws_note = WebSocket messages echo from the local test server.

## network
network_reading_none = Network status not read yet
network_reading_offline = Offline
network_reading_online = Online via { $kind }, metered: { $expensive }
network_refresh = Read network status
network_status_section = Network status

## notify
notify_badge = Badge
notify_body_default = Your order is on its way.
notify_body_label = Body
notify_body_placeholder = Notification text
notify_cancel = Cancel pending
notify_caps_post = Notifications can be posted
notify_caps_schedule_os = The desktop schedules notifications
notify_caps_schedule_process = The app schedules notifications while it runs
notify_caps_unsupported = Notifications are not available
notify_delay = Delay
notify_delay_15s = In 15 seconds
notify_delay_5s = In 5 seconds
notify_delay_60s = In a minute
notify_delay_now = Now
notify_importance = Importance
notify_importance_default = Normal
notify_importance_high = High
notify_importance_low = Low
notify_importance_urgent = Urgent
notify_last = Last notification
notify_perm_granted = Permission granted
notify_perm_missing = Permission not granted
notify_perm_request = Ask for permission
notify_post = Post notification
notify_sound = Play a sound
notify_status_cancelled = Cancelled
notify_status_failed = Could not post
notify_status_idle = Nothing posted yet
notify_status_posted = Posted
notify_status_scheduled = Scheduled
notify_title_default = Delivery update
notify_title_label = Title
notify_title_placeholder = Notification title

## ok
ok = OK

## passkeys
passkeys_asserted = Signed in with passkey { $id }
passkeys_available_no = Passkeys are not available
passkeys_available_yes = Passkeys are available
passkeys_create = Create passkey
passkeys_created = Created passkey { $id }
passkeys_get = Sign in with a passkey
passkeys_idle = Nothing done yet
passkeys_prompting = Waiting for the passkey prompt…
passkeys_rp_placeholder = Relying party
passkeys_title = Passkeys

## perm
perm_open_settings = Open settings
perm_request = Request access

## permission
permission_NSBluetoothAlwaysUsageDescription = Vitrello uses Bluetooth to find nearby accessories.
permission_biometrics = Vitrello uses biometrics to confirm it is you.
permission_camera = Vitrello uses the camera to take photos on the camera page.
permission_location_when_in_use = Vitrello shows your position on the map.
permission_motion = Vitrello reads motion sensors on the sensors page.

## picker
picker_inline = Inline
picker_menu = Menu
picker_segmented = Segmented
picker_selected = Selected

## pistachio
pistachio = pistachio

## plural
plural_items = { $count ->
    [0] Nothing yet
    [one] { $count } item
   *[other] { $count } items
}

## prefs
prefs_empty = No value stored
prefs_launches = Launches
prefs_note_label = Note
prefs_placeholder = Write a note
prefs_reset = Reset preferences
prefs_tracking = Stored preferences
prefs_value_label = Value
prefs_window_title = Preferences

## push
push_accepted = Registered with the relay
push_advanced = Advanced
push_caption = Messages arrive through a relay while the app runs.
push_denied = Registration was refused
push_error = Error: { $error }
push_hint = Send yourself a message to see it arrive.
push_network_busy = The network is busy, try again shortly.
push_no_token = No token yet
push_opened = Opened “{ $title }”
push_received = Received “{ $title }”
push_relay = Relay
push_relay_none = No relay configured
push_remove = Unregister
push_removed = Unregistered
push_requested = Registering…
push_sandbox = Test environment
push_scheduled = { $seconds ->
    [one] Arrives in { $seconds } second
   *[other] Arrives in { $seconds } seconds
}
push_send_later = { $seconds ->
    [one] Send in { $seconds } second
   *[other] Send in { $seconds } seconds
}
push_send_now = Send now
push_sending = Sending…
push_token = Token
push_token_apns = Apple push token
push_token_fcm = Firebase token
push_token_none = No push token
push_too_soon = Please wait before sending again.
push_unavailable = Push messages are not available
push_waiting = Waiting for messages…

## query
query_caption = { $count } of { $total } records
query_fts = Full-text search
query_resident = { $resident } of { $total } loaded
query_selected = Selected: { $title }
query_selected_none = Nothing selected
query_star = Star
query_starred = Starred only
query_viewport = Visible rows
query_viewport_box = Rows { $from } to { $to }

## refresh
refresh_tier_emulated = Refresh drawn by the application
refresh_tier_native = System pull to refresh

## resources
resources_data_section = Data
resources_greeting = Bundled text: { $text }
resources_image_section = Image
resources_missing = Missing resource: { $name }
resources_numbers = { $len } bytes, first byte { $byte }

## scripting
scripting_copied = Script copied
scripting_copy = Copy script
scripting_delay_label = Delay between steps
scripting_delay_unit = ms
scripting_export = Export
scripting_library_title = Library
scripting_name_hint = Script name
scripting_pick = Choose a script
scripting_record = Record
scripting_save = Save
scripting_saved = Script saved
scripting_saved_label = Saved scripts
scripting_script_title = Script
scripting_stop = Stop
scripting_transport_title = Recorder

## scroll
scroll_to_bottom = Scroll to bottom
scroll_to_item = Scroll to item
scroll_to_top = Scroll to top

## search
search_clear = Clear search

## settings
settings_catalog = Page catalogue
settings_catalog_subtitle = Every page of the gallery
settings_clear_starred = Clear starred pages
settings_clear_starred_confirm = Remove every star?
settings_diagnostics = Diagnostics
settings_diagnostics_subtitle = Logging and crash reports
settings_starred_count = Starred pages

## share
share_demo_clear = Forget
share_demo_cleared = Forgotten
share_demo_failed = Sharing failed
share_demo_fallback = Copied instead of shared
share_demo_none = Nothing received yet
share_demo_open = Share…
share_demo_receive_hint = Open a file with Vitrello to receive it here.
share_demo_remember = Remember
share_demo_remembered = Remembered
share_demo_title = Share

## show
show_source = Show source

## signin
signin_client_id_placeholder = Client ID
signin_idle = Signed out
signin_issuer_placeholder = Issuer address
signin_need_client_id = Enter a client ID first.
signin_need_discovery = Look up the issuer first.
signin_nothing_to_refresh = There is no refresh token.
signin_oidc_title = OpenID Connect
signin_provider_apple = Apple
signin_provider_custom = Custom issuer
signin_provider_demo = Local demo
signin_provider_google = Google
signin_refresh = Refresh tokens
signin_refresh_no = no refresh token
signin_refresh_yes = refresh token kept
signin_refreshed = Tokens refreshed
signin_revoke = Revoke
signin_revoked = Tokens revoked
signin_sign_in = Sign in
signin_sign_in_silent = Sign in silently
signin_sign_out = Sign out
signin_signed_in = Signed in as { $name } ({ $email }), subject { $sub }
signin_signed_out = Signed out
signin_silent_demo_only = Silent sign-in works with the local demo only.
signin_tokens = Access token good for { $secs } s · scope { $scope } · { $refresh }
signin_userinfo = Fetch user info
signin_userinfo_ok = User info for { $sub }
signin_working = Working…

## size
size_large = Large
size_medium = Medium
size_small = Small

## sound
sound_card = Sound effects
sound_center = Centre
sound_click = Click
sound_confirm = Confirm
sound_error = Error
sound_glass = Glass
sound_jingle = Jingle
sound_last = Last played
sound_last_played = Played { $clip }
sound_left = Left
sound_loop = Loop
sound_loop_volume = Loop volume
sound_looping = Looping
sound_looping_clip = Looping { $clip }
sound_looping_none = Nothing looping
sound_none = Nothing played yet
sound_pan_caption = Balance
sound_right = Right
sound_volume = Volume

## speech
speech_emulated = Spoken by a fallback voice
speech_native = Spoken by the system
speech_phrase = Hello from Vitrello.
speech_speak = Speak
speech_state_finished = Finished
speech_state_speaking = Speaking…
speech_state_stopped = Stopped
speech_stop = Stop
speech_support_label = Support
speech_title = Speech
speech_unsupported = Speech is not available

## split
split_arrangement_title = Arrangement
split_caption = Caption
split_caption_placeholder = Write a caption
split_composed = Composed
split_count = Shapes
split_filled = Filled
split_form_title = Shape
split_hint = Drag the divider to resize the panes.
split_hue = Hue
split_native = System split view
split_radius = Corner radius
split_readout = { $count } shapes, radius { $radius }
split_shape = Shape
split_shape_circle = Circle
split_shape_diamond = Diamond
split_shape_square = Square
split_share = Share
split_stacked = Stacked
split_support_label = Support
split_support_title = Split support

## support
support_emulated_here = Emulated on this desktop
support_missing_here = Not available on this desktop

## tab
tab_detail_link = Open detail
tab_detail_route = Detail
tab_dynamic_add = Add tab
tab_dynamic_remove = Remove tab
tab_dynamic_title = New tab
tab_one = One
tab_set_badges = Set badges
tab_set_sounds = Play sounds
tab_state_note = Each tab keeps its own state.
tab_three = Three
tab_two = Two

## time
time_compact = Compact
time_picked = Picked time
time_seconds = With seconds

## toolbar
toolbar_appearance_ignored = Appearance “{ $mode }” is decided by the system here.
toolbar_appearance_label = Appearance
toolbar_clear_search = Clear search
toolbar_controls_title = Toolbar items
toolbar_enabled_label = Enabled
toolbar_extra = Extra
toolbar_extra_label = Extra button
toolbar_extra_tooltip = An extra toolbar button
toolbar_last_extra = Pressed the extra button
toolbar_last_label = Last action
toolbar_last_new = Pressed New
toolbar_last_none = No action yet
toolbar_menu_copy_script = Copy script
toolbar_menu_open_scripting = Open scripting
toolbar_new = New
toolbar_off = Off
toolbar_on = On
toolbar_presses = { $count ->
    [one] Pressed { $count } time
   *[other] Pressed { $count } times
}
toolbar_presses_label = Presses
toolbar_query_empty = No search yet
toolbar_query_label = Search
toolbar_readout_title = Readout
toolbar_search_placeholder = Search pages
toolbar_seed_search = Fill search
toolbar_seed_text = planets
toolbar_star_label = Star
toolbar_transport_idle = Idle
toolbar_transport_label = Recorder
toolbar_transport_paused = Paused
toolbar_transport_playing = Playing
toolbar_transport_recording = Recording
toolbar_unsupported = This toolbar item is not available here.

## tree
tree_add_file = Add file
tree_collapse_all = Collapse all
tree_count = { $count ->
    [one] { $count } item
   *[other] { $count } items
}
tree_ctx_delete = Delete
tree_ctx_duplicate = Duplicate
tree_ctx_move_down = Move down
tree_ctx_move_up = Move up
tree_ctx_new_file = New file
tree_expand_all = Expand all
tree_hint = Drag rows onto folders to move them.
tree_lock = Lock the tree
tree_move = Moved { $name } into { $parent } at { $index }
tree_move_append = Moved { $name } into { $parent }
tree_move_none = Nothing moved yet
tree_multi = Multiple selection
tree_reveal = Reveal selection
tree_root = Project
tree_selection = { $count ->
    [one] Selected: { $names }
   *[other] { $count } selected: { $names }
}
tree_selection_none = Nothing selected

## tweaks
tweaks_bezel_caption = The button draws no bezel until hovered.
tweaks_bezel_title = Borderless button
tweaks_label_caption = Labels can take a style class of the toolkit.
tweaks_label_class = Style class “{ $class }”
tweaks_label_sample = Styled label
tweaks_label_title = Label classes
tweaks_ref_caption = A reference to the native widget, kept while it lives.
tweaks_ref_cleared = Reference cleared
tweaks_ref_live = Reference live
tweaks_ref_title = Native reference
tweaks_selectable_text = You can select and copy this text.
tweaks_selectable_title = Selectable text
tweaks_stock = Stock
tweaks_ticks_caption = The slider snaps to its tick marks.
tweaks_ticks_title = Slider ticks
tweaks_tweaked = Tweaked

## vanilla
vanilla = vanilla

## vectors
vectors_alias_note = Symbol names that differ between platforms map to one icon.
vectors_cycle_tint = Cycle tint
vectors_live_tint = Live tint
vectors_pick_tint = Pick a tint
vectors_sizes = Sizes
vectors_tints = Tints
vectors_title = Symbols
vectors_weights = Weights
vectors_zoom = Zoom

## voice
voice_search_placeholder = Search by voice

## ws
ws_close = Close
ws_connect = Connect
ws_send = Send
ws_title = WebSocket
