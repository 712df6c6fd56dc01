
## files
files_bookmark_failed = The file could not be remembered.
files_initial_content = Hello from Vitrello.
files_open = Open…
files_opened = Opened { $name }
files_placeholder = File contents
files_reopen = Reopen last file
files_save = Save…

## storage
storage_delete = Delete file
storage_files_label = Stored files
storage_idle = Nothing stored yet
storage_load = Load
storage_placeholder = Text to store
storage_save = Save
storage_title = App storage
