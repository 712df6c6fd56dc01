
## webview
webview_back = Back
webview_embedded_intercepted = Handled { $route } inside the app
webview_embedded_opened = Opened { $url }
webview_embedded_status_none = No navigation yet
webview_embedded_unsupported = Embedded pages are not available here.
webview_forward = Forward
webview_go = Go
webview_js_hint = JavaScript to run
webview_js_result_hint = The result appears here
webview_js_run = Run
webview_message_none = No message from the page yet
webview_message_received = Message { $count }: { $text }
webview_message_reply = Replied to message { $count }
webview_message_unsupported = Page messages are not available here.
webview_note_iframe = Some sites refuse to be shown inside another app.
webview_reload = Reload
webview_stop = Stop
webview_tab_embedded = Built-in page
webview_tab_remote = Web page
webview_url_hint = Web address
