# French

## Dialog buttons
zub_ok = OK
zub_cancel = Annuler
zub_yes = Oui
zub_no = Non
zub_done = Terminé
zub_save = Enregistrer
zub_open = Ouvrir
zub_open_folder = Choisir un dossier
zub_close = Fermer
zub_delete = Supprimer

## Standard menu commands
zub_cut = Couper
zub_copy = Copier
zub_paste = Coller
zub_select_all = Tout sélectionner
zub_undo = Annuler
zub_redo = Rétablir
zub_about = À propos
zub_quit = Quitter
zub_preferences = Préférences
zub_minimize = Réduire
zub_fullscreen = Passer en plein écran

## Standard menu titles and application-name commands
zub_edit = Édition
zub_about_app = À propos de {$app}
zub_quit_app = Quitter {$app}

## Window management
zub_window = Fenêtre
zub_new_window = Nouvelle fenêtre
zub_zoom = Zoom
zub_bring_all_front = Tout ramener au premier plan

## Settings pieces, menu titles and application-menu commands
zub_settings_language = Langue
zub_settings_theme = Apparence
zub_theme_light = Clair
zub_theme_dark = Sombre
zub_theme_system = Système
zub_toggle_sidebar = Afficher ou masquer la barre latérale
zub_file = Fichier
zub_view = Présentation
zub_help = Aide
zub_menu = Menu
zub_services = Services
zub_hide = Masquer
zub_hide_others = Masquer les autres
zub_show_all = Tout afficher

## Drawn colour picker
zub_color = Couleurs
zub_color_hue = Teinte
zub_color_shade = Saturation et luminosité
zub_color_opacity = Opacité

## Settings and about surfaces
zub_settings = Réglages
zub_check_for_updates = Rechercher des mises à jour…
zub_settings_general = Général
zub_settings_updates = Mises à jour
zub_about_version = Version {$version}
zub_about_build = Build {$build}
zub_about_website = Site web
zub_about_source = Code source
zub_about_privacy = Politique de confidentialité
zub_about_licenses = Licences
zub_about_acknowledgements = Remerciements
zub_settings_done = Terminé
