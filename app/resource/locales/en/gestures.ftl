
## gestures
gestures_hit_subtitle = Which shape takes a tap where shapes overlap.
gestures_hit_title = Hit testing
gestures_pointer_began = Began
gestures_pointer_changed = Changed
gestures_pointer_contacts = Contacts
gestures_pointer_ended = Ended
gestures_pointer_hint_pointer = Press and move the mouse on the stage.
gestures_pointer_hint_touch = Touch and move your fingers on the stage.
gestures_pointer_hover = Hover
gestures_pointer_location = Location
gestures_pointer_one_contact = One contact
gestures_pointer_phase = Phase
gestures_pointer_speed = Speed
gestures_pointer_speed_value = { $speed } pt/s
gestures_pointer_stage_label = Pointer stage
gestures_pointer_subtitle = Raw pointer positions, phases and speed.
gestures_pointer_tap = Tap
gestures_pointer_title = Pointer
gestures_pointer_translation = Translation
gestures_pointer_waiting = Waiting for the pointer
gestures_press_derived_note = Double taps and long presses are derived from taps.
gestures_press_doubles = Double taps
gestures_press_holds = Long presses
gestures_press_pad_label = Press pad
gestures_press_pad_pointer = Click, double-click or hold the mouse button.
gestures_press_pad_touch = Tap, double-tap or hold.
gestures_press_subtitle = Taps, double taps and long presses on one pad.
gestures_press_taps = Taps
gestures_press_title = Presses
gestures_reset = Reset
gestures_slop_caption = Dot { $dot } in a { $area } area
gestures_slop_count = { $count ->
    [one] { $count } tap inside the slop area
   *[other] { $count } taps inside the slop area
}
gestures_slop_target_label = Small target
gestures_slop_unsupported = Dot { $dot }: no enlarged hit area here
gestures_swipe_count = Swipes
gestures_swipe_release = Release to confirm
gestures_swipe_row_pointer = Drag the row sideways with the mouse.
gestures_swipe_row_title = Swipe me
gestures_swipe_row_touch = Swipe the row left or right.
gestures_swipe_subtitle = A row that reveals actions when swiped.
gestures_swipe_title = Swipe
gestures_through_button = Behind the overlay
gestures_through_caption = Taps pass through the transparent overlay.
gestures_transform_angle = Angle
gestures_transform_hint_pointer = Scroll to zoom, drag to move, Shift and scroll to rotate.
gestures_transform_hint_touch = Pinch to zoom, rotate with two fingers, drag to move.
gestures_transform_offset = Offset
gestures_transform_scale = Scale
gestures_transform_stage_label = Transform stage
gestures_transform_subtitle = Pinch, rotate and pan one card.
gestures_transform_title = Transform
