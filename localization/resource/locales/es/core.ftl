# Spanish

## Dialog buttons
zub_ok = Aceptar
zub_cancel = Cancelar
zub_yes = Sí
zub_no = No
zub_done = Listo
zub_save = Guardar
zub_open = Abrir
zub_open_folder = Elegir carpeta
zub_close = Cerrar
zub_delete = Eliminar

## Standard menu commands
zub_cut = Cortar
zub_copy = Copiar
zub_paste = Pegar
zub_select_all = Seleccionar todo
zub_undo = Deshacer
zub_redo = Rehacer
zub_about = Acerca de
zub_quit = Salir
zub_preferences = Preferencias
zub_minimize = Minimizar
zub_fullscreen = Pantalla completa

## Standard menu titles and application-name commands
zub_edit = Edición
zub_about_app = Acerca de {$app}
zub_quit_app = Salir de {$app}

## Window management
zub_window = Ventana
zub_new_window = Nueva ventana
zub_zoom = Zoom
zub_bring_all_front = Traer todo al frente

## Settings pieces, menu titles and application-menu commands
zub_settings_language = Idioma
zub_settings_theme = Apariencia
zub_theme_light = Claro
zub_theme_dark = Oscuro
zub_theme_system = Sistema
zub_toggle_sidebar = Mostrar u ocultar la barra lateral
zub_file = Archivo
zub_view = Ver
zub_help = Ayuda
zub_menu = Menú
zub_services = Servicios
zub_hide = Ocultar
zub_hide_others = Ocultar otros
zub_show_all = Mostrar todo

## Drawn colour picker
zub_color = Colores
zub_color_hue = Tono
zub_color_shade = Saturación y brillo
zub_color_opacity = Opacidad

## Settings and about surfaces
zub_settings = Ajustes
zub_check_for_updates = Buscar actualizaciones…
zub_settings_general = General
zub_settings_updates = Actualizaciones
zub_about_version = Versión {$version}
zub_about_build = Compilación {$build}
zub_about_website = Sitio web
zub_about_source = Código fuente
zub_about_privacy = Política de privacidad
zub_about_licenses = Licencias
zub_about_acknowledgements = Agradecimientos
zub_settings_done = Listo
