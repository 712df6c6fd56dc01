
## stack
stack_back_title = Back
stack_cover_button = Show cover
stack_covers_title = Covers and sheets
stack_detail_title = Detail at depth { $depth }
stack_discard_body = Your changes will be lost.
stack_discard_ok = Discard
stack_discard_title = Discard changes?
stack_half_button = Show half sheet
stack_item_title = Item { $id }
stack_large_button = Show large title
stack_large_title = Large title
stack_link_42 = Open item 42
stack_locked_button = Open locked page
stack_locked_title = Locked page
stack_locked_toggle = Block going back
stack_pages_title = Pages
stack_param_hint = Parameter: { $hint }
stack_push = Push
stack_status_bar = Status bar shown
stack_status_bar_none = Status bar hidden
stack_unsaved = Unsaved changes
