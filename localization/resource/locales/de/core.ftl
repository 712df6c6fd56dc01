# German

## Dialog buttons
zub_ok = OK
zub_cancel = Abbrechen
zub_yes = Ja
zub_no = Nein
zub_done = Fertig
zub_save = Sichern
zub_open = Öffnen
zub_open_folder = Ordner wählen
zub_close = Schließen
zub_delete = Löschen

## Standard menu commands
zub_cut = Ausschneiden
zub_copy = Kopieren
zub_paste = Einfügen
zub_select_all = Alles auswählen
zub_undo = Rückgängig
zub_redo = Wiederholen
zub_about = Über
zub_quit = Beenden
zub_preferences = Einstellungen
zub_minimize = Minimieren
zub_fullscreen = Vollbild ein

## Standard menu titles and application-name commands
zub_edit = Bearbeiten
zub_about_app = Über {$app}
zub_quit_app = {$app} beenden

## Window management
zub_window = Fenster
zub_new_window = Neues Fenster
zub_zoom = Zoomen
zub_bring_all_front = Alle nach vorne bringen

## Settings pieces, menu titles and application-menu commands
zub_settings_language = Sprache
zub_settings_theme = Erscheinungsbild
zub_theme_light = Hell
zub_theme_dark = Dunkel
zub_theme_system = System
zub_toggle_sidebar = Seitenleiste ein/aus
zub_file = Ablage
zub_view = Darstellung
zub_help = Hilfe
zub_menu = Menü
zub_services = Dienste
zub_hide = Ausblenden
zub_hide_others = Andere ausblenden
zub_show_all = Alle einblenden

## Drawn colour picker
zub_color = Farben
zub_color_hue = Farbton
zub_color_shade = Sättigung und Helligkeit
zub_color_opacity = Deckkraft

## Settings and about surfaces
zub_settings = Einstellungen
zub_check_for_updates = Nach Updates suchen …
zub_settings_general = Allgemein
zub_settings_updates = Updates
zub_about_version = Version {$version}
zub_about_build = Build {$build}
zub_about_website = Website
zub_about_source = Quellcode
zub_about_privacy = Datenschutzerklärung
zub_about_licenses = Lizenzen
zub_about_acknowledgements = Danksagungen
zub_settings_done = Fertig
