# Vitrello: the application's French texts.

## about
about_group_app = Application
about_group_controls = Commandes
about_group_data = Données
about_group_graphics = Graphisme
about_group_layout = Mise en page
about_group_navigation = Navigation
about_group_platform = Plateforme
about_id = Identifiant de l’application
about_link_docs = Documentation
about_link_source = Code source
about_link_zub = À propos de Zub
about_links_subtitle = Pour en savoir plus sur le framework
about_links_title = Liens
about_locale = Langue et région
about_model = Modèle de l’appareil
about_os = Système d’exploitation
about_stat_groups = Groupes
about_stat_languages = Langues
about_stat_pages = Pages
about_text = Vitrello est la galerie du framework Zub : chaque page montre une fonctionnalité sur ce bureau.
about_toolkit = Boîte à outils graphique

## activity
activity_off = Indicateur d’activité arrêté
activity_on = Indicateur d’activité en cours

## alert
alert_body = Ceci est une alerte simple avec un seul bouton.
alert_title = Attention

## app
app_title = Vitrello

## apple
apple_sign_in = Se connecter avec Apple
apple_signed_in = Connecté en tant que { $user }
apple_title = Apple

## async
async_data_cancel = Annuler
async_data_edit = Modifier la requête
async_data_fail = Faire échouer le prochain chargement
async_data_failed = Échec du chargement
async_data_loading = Chargement…
async_data_note = Une ressource se recharge dès que sa requête change ; les réponses périmées sont ignorées.
async_data_refresh = Actualiser
async_data_refreshing = Actualisation…
async_data_retained = Valeur précédente affichée pendant le chargement
async_data_source = Source
async_data_title = Données asynchrones
async_data_value = { $source } a répondu à la requête { $request }

## badge
badge_android_note = Les pastilles du lanceur dépendent de la prise en charge du bureau.
badge_caps_emulated = Pastille affichée par l’application elle-même
badge_caps_native = Pastille affichée par le bureau
badge_caps_none = Pastilles indisponibles
badge_clear = Effacer la pastille
badge_count = { $count }
badge_count_label = Nombre
badge_last = Dernière modification
badge_minus = Diminuer
badge_plus = Augmenter
badge_set = Définir la pastille
badge_set_text = Définir une pastille texte
badge_status_cleared = Pastille effacée
badge_status_idle = Pas encore de pastille
badge_status_set = Pastille réglée sur { $count }
badge_status_text = Pastille texte définie

## bench
bench_count = Lignes
bench_parameters = Paramètres
bench_rows = { $rows ->
    [one] { $rows } ligne
   *[other] { $rows } lignes
}
bench_rows_one = Une ligne
bench_rows_other = Plusieurs lignes
bench_seed = Graine
bench_tab_swiftui = Référence
bench_tab_zub = Zub

## biometrics
biometrics_authenticate = S’authentifier
biometrics_availability_label = Disponibilité
biometrics_biometry_label = Biométrie
biometrics_cancel = Annuler
biometrics_credential_label = Identifiant de l’appareil
biometrics_idle = Pas encore demandé
biometrics_prompting = En attente de la demande…
biometrics_reason_placeholder = Pourquoi l’application le demande
biometrics_support_label = Prise en charge
biometrics_title = Invite biométrique
biometrics_verified = Vérifié avec { $method }

## camera
camera_flip = Changer de caméra
camera_last_photo_section = Dernière photo
camera_no_photo = Pas encore de photo
camera_permission_label = Autorisation
camera_permission_section = Accès
camera_photo_label = Photo
camera_photo_size = { $width } × { $height } · { $name }
camera_state_label = État
camera_take_photo = Prendre une photo
camera_viewfinder_section = Viseur

## cancel
cancel = Annuler

## chocolate
chocolate = chocolat

## clipboard
clipboard_copied = Copié dans le presse-papiers
clipboard_copy = Copier
clipboard_copy_failed = La copie a échoué
clipboard_empty = Le presse-papiers est vide
clipboard_idle = Rien n’a encore été copié
clipboard_paste = Coller
clipboard_pasted = Collé depuis le presse-papiers
clipboard_placeholder = Texte à copier

## cmd
cmd_add = Ajouter
cmd_appearance_dark = Sombre
cmd_appearance_light = Clair
cmd_appearance_system = Suivre le système
cmd_clear_recording = Effacer l’enregistrement
cmd_delete = Supprimer
cmd_pause = Pause
cmd_play = Lancer le script
cmd_record = Enregistrer
cmd_resume = Reprendre
cmd_screenshot = Enregistrer une capture d’écran…
cmd_star = Ajouter aux favoris
cmd_stop_recording = Arrêter l’enregistrement
cmd_toggle_pseudo_locale = Basculer la pseudo-langue
cmd_unstar = Retirer des favoris

## color
color_blue = Bleu
color_green = Vert
color_orange = Orange
color_red = Rouge

## commands
commands_add = Ajouter une commande
commands_title = Commandes

## compose
compose_card_body = Les cartes regroupent du contenu lié et s’adaptent à la fenêtre.
compose_card_title = Une carte
compose_env_value = Ce texte suit la langue de l’environnement.

## confirm
confirm_body = Voulez-vous continuer ?
confirm_title = Confirmer

## counter
counter_value = { $count ->
    [one] Touché { $count } fois
   *[other] Touché { $count } fois
}

## cover
cover_dismiss = Fermer
cover_title = Couverture plein écran

## crash
crash_abort = Interrompre le processus
crash_abort_label = Interruption
crash_clear = Effacer les rapports
crash_contained = Déclencher une panique contenue
crash_contained_label = Panique contenue
crash_empty = Aucun rapport de plantage
crash_report_section = Dernier rapport
crash_segv = Planter par une erreur de segmentation
crash_segv_label = Erreur de segmentation
crash_send = Envoyer le rapport
crash_trigger_section = Provoquer un plantage

## ctl
ctl_a11y_heading = Accessibilité
ctl_accessibility = Libellé accessible
ctl_activity = Indicateur d’activité
ctl_announce = Annoncer
ctl_announce_emulated = Les annonces sont affichées, non prononcées, sur ce bureau.
ctl_announce_hint = Envoie un message aux lecteurs d’écran.
ctl_announced_times = Annoncé { $count } fois
ctl_badge = Pastille
ctl_bordered = Avec bordure
ctl_buttons = Boutons
ctl_color = Couleur
ctl_combo_box = Liste déroulante modifiable
ctl_combo_note = Saisissez une valeur ou choisissez-la dans la liste.
ctl_composed = Composé
ctl_composed_stepper = Compteur composé
ctl_date = Date
ctl_destructive = Destructif
ctl_disabled = Désactivé
ctl_divider = Séparateur
ctl_gauge = Jauge
ctl_icon_label = Icône et libellé
ctl_icon_only = Icône seule
ctl_image = Image
ctl_indicators = Indicateurs
ctl_link = Lien
ctl_link_text = Ouvrir la page du projet
ctl_notes_placeholder = Notes
ctl_off = Désactivé
ctl_on = Activé
ctl_pickers = Sélecteurs
ctl_plain = Simple
ctl_press = Appuyez ici
ctl_presses = Appuis
ctl_progress = Progression
ctl_prominent = Mis en avant
ctl_search_field = Champ de recherche
ctl_slider = Curseur
ctl_spinner = Indicateur rotatif
ctl_state = État
ctl_stepped = Par paliers
ctl_stepper = Compteur
ctl_switches = Interrupteurs
ctl_text_area = Zone de texte
ctl_text_entry = Saisie de texte
ctl_text_field = Champ de texte
ctl_time = Heure
ctl_tinted = Teinté
ctl_toggle = Bascule

## cursors
cursors_busy_title = Occupé
cursors_drag_title = Glisser
cursors_emulated = Curseur dessiné par l’application
cursors_hint = Survolez chaque zone pour voir son curseur.
cursors_native = Curseur du système
cursors_native_none = Aucun curseur système ici
cursors_native_title = Curseurs du système
cursors_nested_inner = Zone intérieure
cursors_nested_outer = Zone extérieure
cursors_nested_title = Zones imbriquées
cursors_reactive_pick = Choisir un curseur
cursors_reactive_title = Curseur issu d’un signal
cursors_resize_title = Redimensionner
cursors_shapes_title = Formes
cursors_support_label = Prise en charge
cursors_support_title = Prise en charge des curseurs
cursors_unsupported = Curseurs indisponibles

## date
date_bounded = Dans l’année en cours
date_compact = Compact
date_picked = Date choisie

## dates
dates_composed = Date et heure
dates_composed_section = Combiné
dates_date_section = Dates
dates_time_section = Heures

## decrement
decrement = Diminuer

## delete
delete = Supprimer
delete_body = Cette action est irréversible.
delete_title = Supprimer cet élément ?

## detail
detail_about = Ce qu’est cette galerie et où elle s’exécute
detail_animation = Valeurs animées, ressorts et transitions
detail_benchmark = Créer et mettre à jour de nombreuses lignes
detail_camera = Viseur et photos
detail_canvas = Dessin avec chemins, texte et images
detail_charts = Graphiques interactifs et animés
detail_content_list = Lignes avec actions de balayage et réorganisation
detail_controls = Boutons, bascules, curseurs et sélecteurs
detail_crash_reporting = Enregistrements et rapports de plantage
detail_cursors = Formes du pointeur par zone
detail_dates = Sélecteurs de date et d’heure
detail_drag_drop = Glisser-déposer entre éléments et applications
detail_feedback = Notifications, bulles et infobulles
detail_feeds = Fils en direct et flux d’images
detail_files = Ouvrir, enregistrer et mémoriser des fichiers
detail_focus = Focus clavier et son ordre
detail_gestures = Appuis, pressions, glissements et pincements
detail_grid = Grilles avec cellules fusionnées
detail_images = Chargement, mise à l’échelle et effets
detail_keyboard = Touches, modificateurs et raccourcis
detail_layout = Piles, retour à la ligne et mises en page personnalisées
detail_list = Longues listes, sections et sélection
detail_localization = Langues, nombres et dates
detail_lottie = Animations vectorielles depuis des fichiers
detail_map = Cartes vectorielles avec marqueurs
detail_media = Lecture audio et vidéo
detail_menus = Menus, menus contextuels et dialogues
detail_model = Enregistrements avec annulation et rétablissement
detail_network = Requêtes HTTP et WebSockets
detail_notify = Notifications et pastilles
detail_pager = Faire défiler des pages
detail_physics = Gravité, collisions et ressorts
detail_push = Messages push via un relais
detail_query = Requêtes sur une base de données
detail_resources = Données et images intégrées
detail_scripting = Enregistrer et rejouer des scripts
detail_security = Trousseau, biométrie et clés d’accès
detail_settings = Préférences et leur stockage
detail_sign_in = OAuth et OpenID Connect
detail_speech = Synthèse vocale et retour haptique
detail_split = Vues partagées et séparateurs
detail_stack = Empiler, dépiler et couvertures
detail_styles = Remplissages, bordures, ombres et transformations
detail_system = Appareil, batterie, capteurs et retour
detail_tabs = Onglets avec pastilles
detail_text = Polices, graisses et texte enrichi
detail_text_areas = Édition sur plusieurs lignes
detail_text_fields = Saisie sur une ligne
detail_toolbars = Éléments de barre d’outils et recherche
detail_tree = Arborescences dépliables
detail_tweaks = Petits réglages des éléments
detail_web_view = Pages web et passerelle JavaScript

## dnd
dnd_accept = Déposer ici
dnd_choose_file = Choisir un fichier à glisser
dnd_data = { $count } octets de { $mime } déposés
dnd_disallowed = Cette cible n’accepte pas ce type de données.
dnd_empty = Rien n’a encore été déposé
dnd_hint = Faites glisser du texte, des images ou des fichiers sur la cible.
dnd_new_window = Faire glisser hors de la fenêtre pour en ouvrir une nouvelle
dnd_ready = Prêt pour un dépôt

## env
env_height_class = Classe de hauteur
env_off = Désactivé
env_on = Activé
env_reduce_motion = Réduire les animations
env_title = Environnement
env_width_class = Classe de largeur

## feedback
feedback_close = Fermer
feedback_draft = Texte du brouillon
feedback_length = Longueur
feedback_long = Long
feedback_medium = Moyen
feedback_narrow = Fenêtre étroite
feedback_open = Ouvrir
feedback_popover = Bulle
feedback_popover_help = Une bulle pointe vers la commande qui l’a ouverte.
feedback_popover_long = Les bulles contiennent plus qu’une ligne : un petit formulaire, une liste de choix ou quelques paragraphes d’aide.
feedback_popover_medium = Les bulles se ferment quand vous cliquez ailleurs.
feedback_popover_short = Bonjour depuis une bulle.
feedback_short = Court
feedback_show = Afficher
feedback_toast = Notification éphémère
feedback_toast_help = Une notification éphémère apparaît brièvement puis disparaît d’elle-même.
feedback_toast_long = Enregistré. Vos modifications sont conservées sur cet appareil et seront là à la prochaine ouverture.
feedback_toast_medium = Enregistré dans vos documents.
feedback_toast_short = Enregistré
feedback_tooltip = Infobulle
feedback_tooltip_help = Survolez le bouton pour voir son infobulle.
feedback_tooltip_long = Les infobulles nomment une commande et peuvent expliquer brièvement son rôle.
feedback_tooltip_medium = Enregistre le document actuel
feedback_tooltip_short = Enregistrer

## field
field_done = Terminé
field_name = Nom
field_name_hint = Votre nom

## flavor
flavor_add = Ajouter un parfum
flavor_placeholder = Nom du parfum
flavor_title = Parfums

## fmt
fmt_date = { DATETIME($d, dateStyle: "long") }
fmt_date_label = Date
fmt_datetime = { DATETIME($dt, dateStyle: "medium", timeStyle: "short") }
fmt_datetime_label = Date et heure
fmt_fraction = { NUMBER($n, minimumFractionDigits: 2) }
fmt_fraction_label = Décimales
fmt_number = { NUMBER($n) }
fmt_number_label = Nombre
fmt_percent = { NUMBER($p, style: "percent") }
fmt_percent_label = Pourcentage
fmt_sorted_label = Trié
fmt_time = { DATETIME($t, timeStyle: "short") }
fmt_time_label = Heure

## focus
focus_blur_btn = Retirer le focus
focus_bool_placeholder = Donnez-moi le focus
focus_bool_section = Focus piloté par un booléen
focus_city_label = Ville
focus_clear = Effacer
focus_current_label = Champ actif
focus_email_label = E-mail
focus_focus_btn = Donner le focus
focus_group_section = Groupe de focus
focus_name_label = Nom
focus_next = Champ suivant
focus_probe_button = Bouton
focus_probe_caption = Parcourez les commandes avec Tab pour voir lesquelles prennent le focus.
focus_probe_section = Commandes focalisables
focus_probe_slider = Curseur
focus_probe_toggle = Bascule
focus_state_label = État du focus
focus_state_off = Sans focus
focus_state_on = Avec focus

## fruit
fruit_apple = Pomme
fruit_banana = Banane
fruit_cherry = Cerise
fruit_date = Datte
fruit_elderberry = Baie de sureau

## gauge
gauge_value_label = Valeur

## google
google_client_placeholder = Identifiant client
google_sign_in = Se connecter avec Google
google_signed_in = Connecté en tant que { $id }
google_title = Google

## grid
grid_col_name = Nom
grid_col_points = Points
grid_col_wins = Victoires
grid_day_n = Jour { $n }
grid_event_focus = Temps de concentration
grid_event_review = Revue
grid_month_title = Mois
grid_sizing_content = Taille selon le contenu
grid_sizing_fixed = Largeur fixe
grid_sizing_longer = Une cellule plus longue qui demande plus de place
grid_sizing_short = Court
grid_stress_add = Ajouter des lignes
grid_stress_bump = Modifier les valeurs
grid_tab_basics = Bases
grid_tab_composite = Composite
grid_tab_sizing = Dimensions
grid_tab_spanning = Fusion
grid_tab_stress = Charge

## group
group_app = Application
group_controls = Commandes
group_data = Données
group_graphics = Graphisme
group_layout = Mise en page
group_navigation = Navigation
group_overview = Vue d’ensemble
group_platform = Plateforme
group_starred = Favoris

## half
half_level = Niveau
half_readout = Niveau { $level }
half_title = Demi-feuille

## haptics
haptics_error = Erreur
haptics_heavy = Fort
haptics_last = Dernier joué
haptics_last_played = { $style } joué
haptics_light = Léger
haptics_medium = Moyen
haptics_none = Rien n’a encore été joué
haptics_selection = Sélection
haptics_song_cascade = Cascade
haptics_song_celebration = Célébration
haptics_song_heartbeat = Battement de cœur
haptics_song_levelup = Niveau supérieur
haptics_songs_caption = Motifs
haptics_success = Succès
haptics_supported_no = Le retour haptique n’est pas disponible sur cet appareil
haptics_supported_yes = Le retour haptique est disponible
haptics_warning = Avertissement

## http
http_checking = Vérification…
http_idle = Pas encore vérifié

## increment
increment = Augmenter

## item
item_none = Aucune sélection
item_untitled = Sans titre

## items
items_empty = Aucun élément

## keychain
keychain_backend_label = Service
keychain_entries_label = Entrées
keychain_entries_none = Aucune entrée
keychain_idle = Rien n’a encore été fait
keychain_key_label = Clé
keychain_key_placeholder = Nom de l’élément
keychain_level_first_unlock = Après le premier déverrouillage
keychain_level_presence = Présence de l’utilisateur
keychain_level_unlocked = Tant que déverrouillé
keychain_presence_reason = Confirmez votre identité pour lire ce secret
keychain_protection_label = Protection
keychain_read = Lire
keychain_read_presence = Lire avec vérification de présence
keychain_read_value = Lu : { $value }
keychain_remove = Supprimer
keychain_removed = { $key } supprimé
keychain_save = Enregistrer
keychain_saved = { $key } enregistré
keychain_secret_label = Secret
keychain_secret_placeholder = Valeur secrète
keychain_support_label = Prise en charge
keychain_title = Trousseau

## list
list_activated = Ligne { $row } ouverte
list_add = Ajouter
list_align = Alignement du défilement
list_align_center = Centre
list_align_end = Fin
list_align_nearest = Le plus proche
list_align_start = Début
list_caption = { $count } lignes
list_clear_selection = Effacer la sélection
list_delete = Supprimer
list_empty = La liste est vide.
list_footer = { $count } lignes au total
list_insert = Insérer
list_opt_automatic = Automatique
list_opt_content = Contenu
list_opt_default = Par défaut
list_opt_delete = Balayer pour supprimer
list_opt_editing = Édition
list_opt_gestures_footer = Les gestes dépendent de la prise en charge de la plateforme.
list_opt_inset_grouped = Groupé en retrait
list_opt_inset_hint = Les lignes reposent sur des cartes arrondies.
list_opt_item = Élément
list_opt_multi = Sélection multiple
list_opt_off = Désactivé
list_opt_on = Activé
list_opt_plain = Simple
list_opt_pull = Tirer pour actualiser
list_opt_reorder = Réorganiser
list_opt_row_height = Hauteur des lignes
list_opt_sections = Sections
list_opt_separators = Séparateurs
list_opt_swipe = Actions de balayage
list_opt_uniform = Uniforme
list_options = Options
list_options_behavior = Comportement
list_options_gestures = Gestes
list_options_layout = Mise en page
list_options_title = Options de la liste
list_order = Ordre : { $rows }
list_remove = Retirer
list_remove_all = Tout retirer
list_reorder_hint = Faites glisser les lignes pour changer leur ordre.
list_reset = Réinitialiser
list_row = Ligne { $n }
list_row_note = Une deuxième ligne de détail pour cette ligne
list_row_note_long = Les lignes dimensionnées selon leur contenu s’agrandissent pour un texte plus long, comme cette troisième ligne, qui passe à la ligne dans une fenêtre étroite.
list_section = Lignes { $first }–{ $last }
list_selection = { $count ->
    [one] { $count } sélectionnée : { $rows }
   *[other] { $count } sélectionnées : { $rows }
}
list_selection_none = Aucune sélection
list_shuffle = Mélanger
list_swipe_deselect = Désélectionner
list_swipe_select = Sélectionner
list_visible = Lignes { $first } à { $last } visibles
list_visible_first = Première ligne visible : { $first }
list_visible_none = Aucune ligne visible

## loc
loc_current_label = Langue actuelle
loc_dates_section = Dates
loc_live_note = Textes, nombres et dates changent dès que vous choisissez une autre langue.
loc_locale_section = Langue
loc_numbers_section = Nombres
loc_plurals_section = Pluriels
loc_reset = Utiliser la langue du système
loc_sorting_section = Tri

## location
location_accuracy = Précision
location_altitude = Altitude
location_coords = { $lat }, { $lon }
location_permission = Autorisation de localisation
location_start = Démarrer les mises à jour
location_stop = Arrêter les mises à jour
location_unavailable = Localisation indisponible
location_unknown = Inconnue
location_waiting = En attente d’une position…

## map
map_fit = Afficher tous les marqueurs
map_fly = Voler vers le lieu suivant
map_load_failed = La carte n’a pas pu être chargée.
map_locate = Afficher ma position
map_locate_failed = { $why ->
    [denied] L’accès à la position a été refusé.
    [off] Les services de localisation sont désactivés.
    [timeout] La recherche de votre position a pris trop de temps.
    [unavailable] Votre position n’est pas disponible.
   *[other] Votre position n’a pas pu être trouvée.
}
map_locating = Recherche de votre position…
map_missing_api_key = Ce fournisseur de cartes demande une clé d’API.
map_north = Nord en haut
map_play_services_unavailable = Le service de cartes n’est pas disponible sur cet appareil.
map_provider_apple = Plans d’Apple
map_provider_google = Google Maps
map_provider_osm = OpenStreetMap
map_readout = { $status ->
    [ready] Prête
    [failed] Échec : { $reason }
   *[loading] Chargement
} · { $lat }, { $lng } · zoom { $zoom } · { $bearing ->
    [0] Nord en haut
   *[other] Cap { $bearing }°
}
map_rotate = Faire pivoter
map_sight = { $sight ->
    [center] Centre de l’île
    [coast] Côte est
    [trafalgar] Trafalgar Square
    [here] Votre position
   *[bridge] Tower Bridge
}
map_source_bright = Lumineux
map_source_colorful = Coloré
map_source_colorful_dark = Coloré sombre
map_source_dark = Sombre
map_source_fiord = Fjord
map_source_liberty = Liberty
map_source_positron = Positron
map_source_sample = Île d’exemple
map_tap_feature = { $layer } : { $name }
map_tap_layer = Calque { $layer }
map_tap_marker = Marqueur : { $sight ->
    [center] Centre de l’île
    [coast] Côte est
    [trafalgar] Trafalgar Square
    [here] Votre position
   *[bridge] Tower Bridge
}
map_tap_nothing = Rien ici
map_tap_prompt = Touchez la carte ou un marqueur.

## menu
menu_actual_size = Taille réelle
menu_appearance = Apparence
menu_archive = Archiver
menu_clear_menu = Effacer le menu
menu_context = Clic droit pour plus d’options
menu_copy_image = Copier l’image
menu_duplicate = Dupliquer
menu_edit = Édition
menu_file = Fichier
menu_forward = Transférer
menu_get_info = Lire les informations
menu_inbox = Boîte de réception
menu_move_to = Déplacer vers
menu_open = Ouvrir
menu_open_recent = Ouvrir l’élément récent
menu_reload = Recharger
menu_rename = Renommer
menu_reply = Répondre
menu_save = Enregistrer
menu_save_as = Enregistrer sous…
menu_save_image = Enregistrer l’image
menu_script = Script
menu_share = Partager
menu_view = Présentation

## menus
menus_appmenu_section = Menu de l’application
menus_context_section = Menus contextuels
menus_dialogs_section = Dialogues
menus_last = Dernière commande
menus_lifecycle = Cycle de vie
menus_messages_section = Messages
menus_photo_section = Photo
menus_target = Clic droit ici

## mix
mix_custom = Mélange personnalisé

## modal
modal_alert = Alerte
modal_confirm = Confirmation
modal_delete = Confirmation de suppression
modal_prompt = Saisie
modal_result_label = Résultat
modal_sheet = Feuille

## model
model_add = Ajouter une tâche
model_caption = { $count } tâches
model_cost = { $paths } chemins sur { $nodes } nœuds
model_delete = Supprimer la tâche
model_hide_done = Masquer les tâches terminées
model_redo = Rétablir
model_selected = Sélection : { $title }
model_selected_none = Aucune tâche sélectionnée
model_storage_file = Enregistré dans { $file }
model_storage_memory = Conservé en mémoire uniquement
model_undo = Annuler

## msg
msg_subject_one = Déjeuner vendredi ?
msg_subject_three = Photos du voyage
msg_subject_two = Notes de réunion

## name
name_placeholder = Nom

## nav
nav_about = À propos
nav_animation = Animation
nav_badge = Pastille
nav_battery = Batterie
nav_benchmark = Banc d’essai
nav_camera = Caméra
nav_canvas = Canevas
nav_charts = Graphiques
nav_clipboard = Presse-papiers
nav_compose = Cartes et environnement
nav_content_list = Liste de contenu
nav_controls = Commandes
nav_crash = Rapports de plantage
nav_cursors = Curseurs
nav_dates = Dates
nav_deviceinfo = Appareil
nav_drag_drop = Glisser-déposer
nav_feedback = Retours
nav_feeds = Flux
nav_files = Fichiers
nav_files_storage = Fichiers et stockage
nav_focus = Focus
nav_gestures = Gestes
nav_grid = Grille
nav_haptics = Retour haptique
nav_images = Images
nav_items = Éléments
nav_keyboard = Clavier
nav_layout = Mise en page
nav_list = Liste
nav_localization = Localisation
nav_location = Localisation
nav_lottie = Fichiers d’animation
nav_map = Carte
nav_media = Médias
nav_menus = Menus et commandes
nav_model = Modèle
nav_network_http = Réseau
nav_notify = Notifications
nav_notify_badge = Notifications et pastilles
nav_pager = Pages
nav_physics = Physique
nav_prefs = Préférences
nav_push = Messages push
nav_query = Requête
nav_resources = Ressources
nav_scripting = Scripts
nav_security = Sécurité
nav_sensors = Capteurs
nav_signin = Connexion
nav_sound = Son
nav_speech_haptics = Parole et haptique
nav_split = Vue partagée
nav_stack = Pile
nav_styles = Styles
nav_system = Système
nav_tabs = Onglets
nav_text = Texte
nav_textareas = Zones de texte
nav_textfields = Champs de texte
nav_toolbars = Barres d’outils
nav_tree = Arborescence
nav_tweaks = Réglages fins
nav_webview = Contenu web

## net
net_average = Moyenne de la session : envoi { $upload } Kio/s · réception { $download } Kio/s
net_body = Corps
net_cancel = Annuler
net_cancelled = Annulé
net_closed = Fermé
net_connected = Connecté
net_download_preset = Télécharger un exemple
net_error = Erreur : { $error }
net_failure_value = { $rate } % d’échecs
net_failures = Échecs
net_headers = En-têtes
net_intercept = Intercepter les requêtes
net_message = Message
net_method = Méthode
net_native = Client natif
net_native_only = Uniquement avec le client natif
net_offline = Hors ligne
net_options = Options
net_pause = Pause
net_provider = Fournisseur
net_provider_note = Le fournisseur détermine comment circulent les requêtes.
net_rate = Débit
net_real_down = Réception réelle
net_real_up = Envoi réel
net_received = { $bytes } octets reçus
net_request = Requête
net_reqwest = Client intégré
net_seconds = secondes
net_send_request = Envoyer la requête
net_series = Série
net_sim_down = Réception simulée
net_sim_up = Envoi simulé
net_simulation = Simulation du réseau
net_speed = Vitesse
net_speed_value = { $speed } Kio/s
net_statistics = Statistiques
net_timeout = Délai d’expiration
net_timeout_value = { $seconds } s
net_totals = Envoyé { $sent } octets · reçu { $received } octets · actives { $active } · échouées { $failed }
net_transport = Transport
net_upload_preset = Envoyer un exemple
net_url = Adresse
net_ws_note = Les messages WebSocket sont renvoyés par le serveur de test local.

## network
network_reading_none = État du réseau pas encore lu
network_reading_offline = Hors ligne
network_reading_online = En ligne via { $kind }, facturé à l’usage : { $expensive }
network_refresh = Lire l’état du réseau
network_status_section = État du réseau

## notify
notify_badge = Pastille
notify_body_default = Votre commande est en route.
notify_body_label = Texte
notify_body_placeholder = Texte de la notification
notify_cancel = Annuler en attente
notify_caps_post = Les notifications peuvent être publiées
notify_caps_schedule_os = Le bureau planifie les notifications
notify_caps_schedule_process = L’application planifie les notifications pendant son exécution
notify_caps_unsupported = Les notifications ne sont pas disponibles
notify_delay = Délai
notify_delay_15s = Dans 15 secondes
notify_delay_5s = Dans 5 secondes
notify_delay_60s = Dans une minute
notify_delay_now = Maintenant
notify_importance = Importance
notify_importance_default = Normale
notify_importance_high = Élevée
notify_importance_low = Faible
notify_importance_urgent = Urgente
notify_last = Dernière notification
notify_perm_granted = Autorisation accordée
notify_perm_missing = Autorisation non accordée
notify_perm_request = Demander l’autorisation
notify_post = Publier la notification
notify_sound = Jouer un son
notify_status_cancelled = Annulée
notify_status_failed = Publication impossible
notify_status_idle = Rien n’a encore été publié
notify_status_posted = Publiée
notify_status_scheduled = Planifiée
notify_title_default = Suivi de livraison
notify_title_label = Titre
notify_title_placeholder = Titre de la notification

## ok
ok = OK

## passkeys
passkeys_asserted = Connecté avec la clé d’accès { $id }
passkeys_available_no = Les clés d’accès ne sont pas disponibles
passkeys_available_yes = Les clés d’accès sont disponibles
passkeys_create = Créer une clé d’accès
passkeys_created = Clé d’accès { $id } créée
passkeys_get = Se connecter avec une clé d’accès
passkeys_idle = Rien n’a encore été fait
passkeys_prompting = En attente de la demande de clé d’accès…
passkeys_rp_placeholder = Partie de confiance
passkeys_title = Clés d’accès

## perm
perm_open_settings = Ouvrir les réglages
perm_request = Demander l’accès

## permission
permission_NSBluetoothAlwaysUsageDescription = Vitrello utilise le Bluetooth pour trouver les accessoires à proximité.
permission_biometrics = Vitrello utilise la biométrie pour confirmer votre identité.
permission_camera = Vitrello utilise la caméra pour prendre des photos sur la page Caméra.
permission_location_when_in_use = Vitrello affiche votre position sur la carte.
permission_motion = Vitrello lit les capteurs de mouvement sur la page Capteurs.

## picker
picker_inline = Intégré
picker_menu = Menu
picker_segmented = Segmenté
picker_selected = Sélectionné

## pistachio
pistachio = pistache

## plural
plural_items = { $count ->
    [0] Rien pour l’instant
    [one] { $count } élément
   *[other] { $count } éléments
}

## prefs
prefs_empty = Aucune valeur enregistrée
prefs_launches = Lancements
prefs_note_label = Note
prefs_placeholder = Écrivez une note
prefs_reset = Réinitialiser les préférences
prefs_tracking = Préférences enregistrées
prefs_value_label = Valeur
prefs_window_title = Préférences

## push
push_accepted = Inscrit auprès du relais
push_advanced = Avancé
push_caption = Les messages arrivent par un relais pendant l’exécution de l’application.
push_denied = L’inscription a été refusée
push_error = Erreur : { $error }
push_hint = Envoyez-vous un message pour le voir arriver.
push_network_busy = Le réseau est occupé, réessayez dans un instant.
push_no_token = Pas encore de jeton
push_opened = « { $title } » ouvert
push_received = « { $title } » reçu
push_relay = Relais
push_relay_none = Aucun relais configuré
push_remove = Se désinscrire
push_removed = Désinscrit
push_requested = Inscription…
push_sandbox = Environnement de test
push_scheduled = { $seconds ->
    [one] Arrive dans { $seconds } seconde
   *[other] Arrive dans { $seconds } secondes
}
push_send_later = { $seconds ->
    [one] Envoyer dans { $seconds } seconde
   *[other] Envoyer dans { $seconds } secondes
}
push_send_now = Envoyer maintenant
push_sending = Envoi…
push_token = Jeton
push_token_apns = Jeton push Apple
push_token_fcm = Jeton Firebase
push_token_none = Aucun jeton push
push_too_soon = Veuillez patienter avant de renvoyer.
push_unavailable = Les messages push ne sont pas disponibles
push_waiting = En attente de messages…

## query
query_caption = { $count } enregistrements sur { $total }
query_fts = Recherche plein texte
query_resident = { $resident } sur { $total } chargés
query_selected = Sélection : { $title }
query_selected_none = Aucune sélection
query_star = Favori
query_starred = Favoris uniquement
query_viewport = Lignes visibles
query_viewport_box = Lignes { $from } à { $to }

## refresh
refresh_tier_emulated = Actualisation dessinée par l’application
refresh_tier_native = Tirer pour actualiser du système

## resources
resources_data_section = Données
resources_greeting = Texte intégré : { $text }
resources_image_section = Image
resources_missing = Ressource manquante : { $name }
resources_numbers = { $len } octets, premier octet { $byte }

## scripting
scripting_copied = Script copié
scripting_copy = Copier le script
scripting_delay_label = Délai entre les étapes
scripting_delay_unit = ms
scripting_export = Exporter
scripting_library_title = Bibliothèque
scripting_name_hint = Nom du script
scripting_pick = Choisir un script
scripting_record = Enregistrer
scripting_save = Enregistrer
scripting_saved = Script enregistré
scripting_saved_label = Scripts enregistrés
scripting_script_title = Script
scripting_stop = Arrêter
scripting_transport_title = Enregistreur

## scroll
scroll_to_bottom = Défiler jusqu’en bas
scroll_to_item = Défiler jusqu’à l’élément
scroll_to_top = Défiler jusqu’en haut

## search
search_clear = Effacer la recherche

## settings
settings_catalog = Catalogue des pages
settings_catalog_subtitle = Toutes les pages de la galerie
settings_clear_starred = Effacer les pages favorites
settings_clear_starred_confirm = Retirer tous les favoris ?
settings_diagnostics = Diagnostics
settings_diagnostics_subtitle = Journalisation et rapports de plantage
settings_starred_count = Pages favorites

## share
share_demo_clear = Oublier
share_demo_cleared = Oublié
share_demo_failed = Le partage a échoué
share_demo_fallback = Copié au lieu d’être partagé
share_demo_none = Rien n’a encore été reçu
share_demo_open = Partager…
share_demo_receive_hint = Ouvrez un fichier avec Vitrello pour le recevoir ici.
share_demo_remember = Mémoriser
share_demo_remembered = Mémorisé
share_demo_title = Partage

## show
show_source = Afficher le code source

## signin
signin_client_id_placeholder = Identifiant client
signin_idle = Déconnecté
signin_issuer_placeholder = Adresse de l’émetteur
signin_need_client_id = Saisissez d’abord un identifiant client.
signin_need_discovery = Recherchez d’abord l’émetteur.
signin_nothing_to_refresh = Il n’y a pas de jeton d’actualisation.
signin_oidc_title = OpenID Connect
signin_provider_apple = Apple
signin_provider_custom = Émetteur personnalisé
signin_provider_demo = Démo locale
signin_provider_google = Google
signin_refresh = Actualiser les jetons
signin_refresh_no = pas de jeton d’actualisation
signin_refresh_yes = jeton d’actualisation conservé
signin_refreshed = Jetons actualisés
signin_revoke = Révoquer
signin_revoked = Jetons révoqués
signin_sign_in = Se connecter
signin_sign_in_silent = Se connecter en silence
signin_sign_out = Se déconnecter
signin_signed_in = Connecté en tant que { $name } ({ $email }), sujet { $sub }
signin_signed_out = Déconnecté
signin_silent_demo_only = La connexion silencieuse ne fonctionne qu’avec la démo locale.
signin_tokens = Jeton d’accès valable { $secs } s · portée { $scope } · { $refresh }
signin_userinfo = Récupérer les informations utilisateur
signin_userinfo_ok = Informations utilisateur de { $sub }
signin_working = Traitement…

## size
size_large = Grand
size_medium = Moyen
size_small = Petit

## sound
sound_card = Effets sonores
sound_center = Centre
sound_click = Clic
sound_confirm = Confirmation
sound_error = Erreur
sound_glass = Verre
sound_jingle = Jingle
sound_last = Dernier joué
sound_last_played = { $clip } joué
sound_left = Gauche
sound_loop = Boucle
sound_loop_volume = Volume de la boucle
sound_looping = En boucle
sound_looping_clip = { $clip } en boucle
sound_looping_none = Aucune boucle
sound_none = Rien n’a encore été joué
sound_pan_caption = Balance
sound_right = Droite
sound_volume = Volume

## speech
speech_emulated = Prononcé par une voix de secours
speech_native = Prononcé par le système
speech_phrase = Bonjour de la part de Vitrello.
speech_speak = Prononcer
speech_state_finished = Terminé
speech_state_speaking = Lecture en cours…
speech_state_stopped = Arrêté
speech_stop = Arrêter
speech_support_label = Prise en charge
speech_title = Synthèse vocale
speech_unsupported = La synthèse vocale n’est pas disponible

## split
split_arrangement_title = Disposition
split_caption = Légende
split_caption_placeholder = Écrivez une légende
split_composed = Composé
split_count = Formes
split_filled = Rempli
split_form_title = Forme
split_hint = Faites glisser le séparateur pour redimensionner les volets.
split_hue = Teinte
split_native = Vue partagée du système
split_radius = Rayon des coins
split_readout = { $count } formes, rayon { $radius }
split_shape = Forme
split_shape_circle = Cercle
split_shape_diamond = Losange
split_shape_square = Carré
split_share = Partager
split_stacked = Empilé
split_support_label = Prise en charge
split_support_title = Prise en charge du partage

## support
support_emulated_here = Émulé sur ce bureau
support_missing_here = Indisponible sur ce bureau

## tab
tab_detail_link = Ouvrir le détail
tab_detail_route = Détail
tab_dynamic_add = Ajouter un onglet
tab_dynamic_remove = Retirer l’onglet
tab_dynamic_title = Nouvel onglet
tab_one = Un
tab_set_badges = Définir les pastilles
tab_set_sounds = Jouer des sons
tab_state_note = Chaque onglet garde son propre état.
tab_three = Trois
tab_two = Deux

## time
time_compact = Compact
time_picked = Heure choisie
time_seconds = Avec les secondes

## toolbar
toolbar_appearance_ignored = L’apparence « { $mode } » est décidée par le système ici.
toolbar_appearance_label = Apparence
toolbar_clear_search = Effacer la recherche
toolbar_controls_title = Éléments de la barre d’outils
toolbar_enabled_label = Activé
toolbar_extra = Supplément
toolbar_extra_label = Bouton supplémentaire
toolbar_extra_tooltip = Un bouton supplémentaire de la barre d’outils
toolbar_last_extra = Bouton supplémentaire appuyé
toolbar_last_label = Dernière action
toolbar_last_new = « Nouveau » appuyé
toolbar_last_none = Aucune action pour l’instant
toolbar_menu_copy_script = Copier le script
toolbar_menu_open_scripting = Ouvrir les scripts
toolbar_new = Nouveau
toolbar_off = Désactivé
toolbar_on = Activé
toolbar_presses = { $count ->
    [one] Appuyé { $count } fois
   *[other] Appuyé { $count } fois
}
toolbar_presses_label = Appuis
toolbar_query_empty = Aucune recherche pour l’instant
toolbar_query_label = Recherche
toolbar_readout_title = Relevé
toolbar_search_placeholder = Rechercher des pages
toolbar_seed_search = Remplir la recherche
toolbar_seed_text = planètes
toolbar_star_label = Favori
toolbar_transport_idle = Inactif
toolbar_transport_label = Enregistreur
toolbar_transport_paused = En pause
toolbar_transport_playing = Lecture
toolbar_transport_recording = Enregistrement
toolbar_unsupported = Cet élément de barre d’outils n’est pas disponible ici.

## tree
tree_add_file = Ajouter un fichier
tree_collapse_all = Tout replier
tree_count = { $count ->
    [one] { $count } élément
   *[other] { $count } éléments
}
tree_ctx_delete = Supprimer
tree_ctx_duplicate = Dupliquer
tree_ctx_move_down = Descendre
tree_ctx_move_up = Monter
tree_ctx_new_file = Nouveau fichier
tree_expand_all = Tout déplier
tree_hint = Faites glisser les lignes sur des dossiers pour les déplacer.
tree_lock = Verrouiller l’arborescence
tree_move = { $name } déplacé dans { $parent } en position { $index }
tree_move_append = { $name } déplacé dans { $parent }
tree_move_none = Rien n’a encore été déplacé
tree_multi = Sélection multiple
tree_reveal = Afficher la sélection
tree_root = Projet
tree_selection = { $count ->
    [one] Sélection : { $names }
   *[other] { $count } sélectionnés : { $names }
}
tree_selection_none = Aucune sélection

## tweaks
tweaks_bezel_caption = Le bouton n’a pas de cadre tant qu’il n’est pas survolé.
tweaks_bezel_title = Bouton sans bordure
tweaks_label_caption = Les libellés peuvent recevoir une classe de style de la boîte à outils.
tweaks_label_class = Classe de style « { $class } »
tweaks_label_sample = Libellé stylé
tweaks_label_title = Classes de libellé
tweaks_ref_caption = Une référence au widget natif, conservée tant qu’il existe.
tweaks_ref_cleared = Référence effacée
tweaks_ref_live = Référence active
tweaks_ref_title = Référence native
tweaks_selectable_text = Vous pouvez sélectionner et copier ce texte.
tweaks_selectable_title = Texte sélectionnable
tweaks_stock = Standard
tweaks_ticks_caption = Le curseur s’aligne sur ses graduations.
tweaks_ticks_title = Graduations du curseur
tweaks_tweaked = Ajusté

## vanilla
vanilla = vanille

## vectors
vectors_alias_note = Les noms de symboles qui diffèrent selon les plateformes renvoient à une même icône.
vectors_cycle_tint = Changer de teinte
vectors_live_tint = Teinte en direct
vectors_pick_tint = Choisir une teinte
vectors_sizes = Tailles
vectors_tints = Teintes
vectors_title = Symboles
vectors_weights = Graisses
vectors_zoom = Zoom

## voice
voice_search_placeholder = Recherche vocale

## ws
ws_close = Fermer
ws_connect = Se connecter
ws_send = Envoyer
ws_title = WebSocket
