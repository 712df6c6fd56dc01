
## webview
webview_back = رجوع
webview_embedded_intercepted = عولج { $route } داخل التطبيق
webview_embedded_opened = فُتح { $url }
webview_embedded_status_none = لا يوجد تنقل بعد
webview_embedded_unsupported = الصفحات المضمّنة غير متاحة هنا.
webview_forward = تقدم
webview_go = انتقال
webview_js_hint = JavaScript للتنفيذ
webview_js_result_hint = تظهر النتيجة هنا
webview_js_run = تشغيل
webview_message_none = لا توجد رسالة من الصفحة بعد
webview_message_received = الرسالة { $count }: { $text }
webview_message_reply = تم الرد على الرسالة { $count }
webview_message_unsupported = رسائل الصفحة غير متاحة هنا.
webview_note_iframe = ترفض بعض المواقع أن تُعرض داخل تطبيق آخر.
webview_reload = إعادة التحميل
webview_stop = إيقاف
webview_tab_embedded = الصفحة المضمّنة
webview_tab_remote = صفحة ويب
webview_url_hint = عنوان الويب
