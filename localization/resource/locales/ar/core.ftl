# Arabic

## Dialog buttons
zub_ok = موافق
zub_cancel = إلغاء
zub_yes = نعم
zub_no = لا
zub_done = تم
zub_save = حفظ
zub_open = فتح
zub_open_folder = اختيار مجلد
zub_close = إغلاق
zub_delete = حذف

## Standard menu commands
zub_cut = قص
zub_copy = نسخ
zub_paste = لصق
zub_select_all = تحديد الكل
zub_undo = تراجع
zub_redo = إعادة
zub_about = حول
zub_quit = إنهاء
zub_preferences = التفضيلات
zub_minimize = تصغير
zub_fullscreen = الدخول إلى ملء الشاشة

## Standard menu titles and application-name commands
zub_edit = تحرير
zub_about_app = حول {$app}
zub_quit_app = إنهاء {$app}

## Window management
zub_window = نافذة
zub_new_window = نافذة جديدة
zub_zoom = تكبير/تصغير
zub_bring_all_front = إحضار الكل إلى المقدمة

## Settings pieces, menu titles and application-menu commands
zub_settings_language = اللغة
zub_settings_theme = المظهر
zub_theme_light = فاتح
zub_theme_dark = داكن
zub_theme_system = النظام
zub_toggle_sidebar = إظهار الشريط الجانبي أو إخفاؤه
zub_file = ملف
zub_view = عرض
zub_help = مساعدة
zub_menu = القائمة
zub_services = الخدمات
zub_hide = إخفاء
zub_hide_others = إخفاء الآخرين
zub_show_all = إظهار الكل

## Drawn colour picker
zub_color = الألوان
zub_color_hue = درجة اللون
zub_color_shade = التشبع والسطوع
zub_color_opacity = العتامة

## Settings and about surfaces
zub_settings = الإعدادات
zub_check_for_updates = التحقق من وجود تحديثات…
zub_settings_general = عام
zub_settings_updates = التحديثات
zub_about_version = الإصدار {$version}
zub_about_build = البنية {$build}
zub_about_website = الموقع الإلكتروني
zub_about_source = الشيفرة المصدرية
zub_about_privacy = سياسة الخصوصية
zub_about_licenses = التراخيص
zub_about_acknowledgements = شكر وتقدير
zub_settings_done = تم
