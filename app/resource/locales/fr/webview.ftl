
## webview
webview_back = Précédent
webview_embedded_intercepted = { $route } traité dans l’application
webview_embedded_opened = { $url } ouvert
webview_embedded_status_none = Aucune navigation pour l’instant
webview_embedded_unsupported = Les pages intégrées ne sont pas disponibles ici.
webview_forward = Suivant
webview_go = Aller
webview_js_hint = JavaScript à exécuter
webview_js_result_hint = Le résultat s’affiche ici
webview_js_run = Exécuter
webview_message_none = Aucun message de la page pour l’instant
webview_message_received = Message { $count } : { $text }
webview_message_reply = Réponse au message { $count }
webview_message_unsupported = Les messages de page ne sont pas disponibles ici.
webview_note_iframe = Certains sites refusent d’être affichés dans une autre application.
webview_reload = Recharger
webview_stop = Arrêter
webview_tab_embedded = Page intégrée
webview_tab_remote = Page web
webview_url_hint = Adresse web
