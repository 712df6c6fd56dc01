
## webview
webview_back = 后退
webview_embedded_intercepted = 已在应用内处理 { $route }
webview_embedded_opened = 已打开 { $url }
webview_embedded_status_none = 尚无导航
webview_embedded_unsupported = 此处不支持嵌入页面。
webview_forward = 前进
webview_go = 前往
webview_js_hint = 要运行的 JavaScript
webview_js_result_hint = 结果显示在此处
webview_js_run = 运行
webview_message_none = 尚未收到页面消息
webview_message_received = 消息 { $count }：{ $text }
webview_message_reply = 已回复消息 { $count }
webview_message_unsupported = 此处不支持页面消息。
webview_note_iframe = 某些网站拒绝在其他应用中显示。
webview_reload = 重新加载
webview_stop = 停止
webview_tab_embedded = 内置页面
webview_tab_remote = 网页
webview_url_hint = 网址
