# Vitrello: the application's Arabic texts.

## about
about_group_app = التطبيق
about_group_controls = عناصر التحكم
about_group_data = البيانات
about_group_graphics = الرسوميات
about_group_layout = التخطيط
about_group_navigation = التنقل
about_group_platform = المنصة
about_id = معرّف التطبيق
about_link_docs = التوثيق
about_link_source = الشيفرة المصدرية
about_link_zub = حول Zub
about_links_subtitle = أين تقرأ المزيد عن إطار العمل
about_links_title = روابط
about_locale = اللغة والمنطقة
about_model = طراز الجهاز
about_os = نظام التشغيل
about_stat_groups = المجموعات
about_stat_languages = اللغات
about_stat_pages = الصفحات
about_text = Vitrello هو معرض إطار العمل Zub: تعرض كل صفحة قدرة واحدة تعمل على سطح المكتب هذا.
about_toolkit = مجموعة الأدوات

## activity
activity_off = مؤشر النشاط متوقف
activity_on = مؤشر النشاط يعمل

## alert
alert_body = هذا تنبيه بسيط بزر واحد.
alert_title = تنبيه

## app
app_title = فيتريلو

## apple
apple_sign_in = تسجيل الدخول باستخدام Apple
apple_signed_in = تم تسجيل الدخول باسم { $user }
apple_title = Apple

## async
async_data_cancel = إلغاء
async_data_edit = غيّر الطلب
async_data_fail = أفشِل التحميل التالي
async_data_failed = فشل التحميل
async_data_loading = جارٍ التحميل…
async_data_note = يُعاد تحميل المورد كلما تغيّر طلبه؛ وتُهمَل الإجابات الأقدم.
async_data_refresh = تحديث
async_data_refreshing = جارٍ التحديث…
async_data_retained = تُعرض القيمة السابقة أثناء التحميل
async_data_source = المصدر
async_data_title = بيانات غير متزامنة
async_data_value = أجاب { $source } عن الطلب { $request }

## badge
badge_android_note = تعتمد شارات المشغّل على دعم سطح المكتب.
badge_caps_emulated = الشارة يعرضها التطبيق نفسه
badge_caps_native = الشارة يعرضها سطح المكتب
badge_caps_none = الشارات غير متاحة
badge_clear = مسح الشارة
badge_count = { $count }
badge_count_label = العدد
badge_last = آخر تغيير
badge_minus = إنقاص
badge_plus = زيادة
badge_set = تعيين الشارة
badge_set_text = تعيين شارة نصية
badge_status_cleared = تم مسح الشارة
badge_status_idle = لا توجد شارة بعد
badge_status_set = تم تعيين الشارة إلى { $count }
badge_status_text = تم تعيين الشارة النصية

## bench
bench_count = الصفوف
bench_parameters = المعلمات
bench_rows = { $rows ->
    [zero] لا صفوف
    [one] صف واحد
    [two] صفان
    [few] { $rows } صفوف
   *[other] { $rows } صفًا
}
bench_rows_one = صف واحد
bench_rows_other = صفوف كثيرة
bench_seed = البذرة
bench_tab_swiftui = المرجع
bench_tab_zub = Zub

## biometrics
biometrics_authenticate = المصادقة
biometrics_availability_label = التوفر
biometrics_biometry_label = القياسات الحيوية
biometrics_cancel = إلغاء
biometrics_credential_label = بيانات اعتماد الجهاز
biometrics_idle = لم يُطلب بعد
biometrics_prompting = بانتظار المطالبة…
biometrics_reason_placeholder = سبب طلب التطبيق
biometrics_support_label = الدعم
biometrics_title = مطالبة القياسات الحيوية
biometrics_verified = تم التحقق باستخدام { $method }

## camera
camera_flip = تبديل الكاميرا
camera_last_photo_section = آخر صورة
camera_no_photo = لا توجد صورة بعد
camera_permission_label = الإذن
camera_permission_section = الوصول
camera_photo_label = صورة
camera_photo_size = { $width } × { $height } · { $name }
camera_state_label = الحالة
camera_take_photo = التقاط صورة
camera_viewfinder_section = محدد المنظر

## cancel
cancel = إلغاء

## chocolate
chocolate = شوكولاتة

## clipboard
clipboard_copied = نُسخ إلى الحافظة
clipboard_copy = نسخ
clipboard_copy_failed = فشل النسخ
clipboard_empty = الحافظة فارغة
clipboard_idle = لم يُنسخ شيء بعد
clipboard_paste = لصق
clipboard_pasted = لُصق من الحافظة
clipboard_placeholder = نص للنسخ

## cmd
cmd_add = إضافة
cmd_appearance_dark = داكن
cmd_appearance_light = فاتح
cmd_appearance_system = اتباع النظام
cmd_clear_recording = مسح التسجيل
cmd_delete = حذف
cmd_pause = إيقاف مؤقت
cmd_play = تشغيل البرنامج النصي
cmd_record = تسجيل
cmd_resume = استئناف
cmd_screenshot = حفظ لقطة الشاشة…
cmd_star = تمييز الصفحة بنجمة
cmd_stop_recording = إيقاف التسجيل
cmd_toggle_pseudo_locale = تبديل اللغة التجريبية
cmd_unstar = إزالة النجمة

## color
color_blue = أزرق
color_green = أخضر
color_orange = برتقالي
color_red = أحمر

## commands
commands_add = إضافة أمر
commands_title = الأوامر

## compose
compose_card_body = تجمع البطاقات المحتوى المترابط وتتكيف مع النافذة.
compose_card_title = بطاقة
compose_env_value = يتبع هذا النص لغة البيئة.

## confirm
confirm_body = هل تريد المتابعة؟
confirm_title = تأكيد

## counter
counter_value = { $count ->
    [zero] لم يُنقر بعد
    [one] نُقر مرة واحدة
    [two] نُقر مرتين
    [few] نُقر { $count } مرات
   *[other] نُقر { $count } مرة
}

## cover
cover_dismiss = إغلاق
cover_title = غطاء ملء الشاشة

## crash
crash_abort = إجهاض العملية
crash_abort_label = إجهاض
crash_clear = مسح التقارير
crash_contained = إطلاق خطأ محتوى
crash_contained_label = خطأ محتوى
crash_empty = لا توجد تقارير أعطال
crash_report_section = آخر تقرير
crash_segv = التعطل بخطأ تجزئة
crash_segv_label = خطأ تجزئة
crash_send = إرسال التقرير
crash_trigger_section = إحداث عطل

## ctl
ctl_a11y_heading = إمكانية الوصول
ctl_accessibility = تسمية إمكانية الوصول
ctl_activity = مؤشر النشاط
ctl_announce = إعلان
ctl_announce_emulated = تُعرض الإعلانات ولا تُنطق على سطح المكتب هذا.
ctl_announce_hint = يرسل رسالة إلى قارئات الشاشة.
ctl_announced_times = أُعلن { $count } مرة
ctl_badge = شارة
ctl_bordered = بحدود
ctl_buttons = الأزرار
ctl_color = اللون
ctl_combo_box = مربع تحرير وسرد
ctl_combo_note = اكتب قيمة أو اخترها من القائمة.
ctl_composed = مركّب
ctl_composed_stepper = عدّاد مركّب
ctl_date = التاريخ
ctl_destructive = هدّام
ctl_disabled = معطّل
ctl_divider = فاصل
ctl_gauge = مقياس
ctl_icon_label = أيقونة وتسمية
ctl_icon_only = أيقونة فقط
ctl_image = صورة
ctl_indicators = المؤشرات
ctl_link = رابط
ctl_link_text = فتح صفحة المشروع
ctl_notes_placeholder = ملاحظات
ctl_off = متوقف
ctl_on = يعمل
ctl_pickers = المنتقيات
ctl_plain = عادي
ctl_press = اضغط هنا
ctl_presses = الضغطات
ctl_progress = التقدم
ctl_prominent = بارز
ctl_search_field = حقل البحث
ctl_slider = شريط التمرير
ctl_spinner = مؤشر دوّار
ctl_state = الحالة
ctl_stepped = متدرّج
ctl_stepper = عدّاد
ctl_switches = المفاتيح
ctl_text_area = منطقة النص
ctl_text_entry = إدخال النص
ctl_text_field = حقل النص
ctl_time = الوقت
ctl_tinted = ملوّن
ctl_toggle = مفتاح تبديل

## cursors
cursors_busy_title = مشغول
cursors_drag_title = سحب
cursors_emulated = مؤشر يرسمه التطبيق
cursors_hint = حرّك المؤشر فوق كل منطقة لترى شكله.
cursors_native = مؤشر النظام
cursors_native_none = لا توجد مؤشرات نظام هنا
cursors_native_title = مؤشرات النظام
cursors_nested_inner = المنطقة الداخلية
cursors_nested_outer = المنطقة الخارجية
cursors_nested_title = مناطق متداخلة
cursors_reactive_pick = اختر مؤشرًا
cursors_reactive_title = مؤشر من إشارة
cursors_resize_title = تغيير الحجم
cursors_shapes_title = الأشكال
cursors_support_label = الدعم
cursors_support_title = دعم المؤشرات
cursors_unsupported = المؤشرات غير متاحة

## date
date_bounded = ضمن هذا العام
date_compact = مضغوط
date_picked = التاريخ المختار

## dates
dates_composed = التاريخ والوقت
dates_composed_section = مجمّع
dates_date_section = التواريخ
dates_time_section = الأوقات

## decrement
decrement = إنقاص

## delete
delete = حذف
delete_body = لا يمكن التراجع عن هذا.
delete_title = حذف هذا العنصر؟

## detail
detail_about = ما هذا المعرض وأين يعمل
detail_animation = قيم متحركة ونوابض وانتقالات
detail_benchmark = إنشاء صفوف كثيرة وتحديثها
detail_camera = محدد المنظر والصور
detail_canvas = الرسم بالمسارات والنصوص والصور
detail_charts = مخططات تفاعلية ومتحركة
detail_content_list = صفوف بإجراءات سحب وإعادة ترتيب
detail_controls = أزرار ومفاتيح وأشرطة تمرير ومنتقيات
detail_crash_reporting = سجلات الأعطال وتقاريرها
detail_cursors = أشكال المؤشر لكل منطقة
detail_dates = منتقيات التاريخ والوقت
detail_drag_drop = السحب والإفلات بين العناصر والتطبيقات
detail_feedback = إشعارات منبثقة وفقاعات وتلميحات
detail_feeds = خطوط زمنية مباشرة وموجزات صور
detail_files = فتح الملفات وحفظها وتذكّرها
detail_focus = تركيز لوحة المفاتيح وترتيبه
detail_gestures = نقرات وضغطات وسحب وقرص
detail_grid = شبكات بخلايا ممتدة
detail_images = التحميل والتحجيم والتأثيرات
detail_keyboard = المفاتيح والمعدّلات والاختصارات
detail_layout = تكديس والتفاف وتخطيطات مخصصة
detail_list = قوائم طويلة وأقسام وتحديد
detail_localization = اللغات والأرقام والتواريخ
detail_lottie = حركات متجهة من ملفات
detail_map = خرائط متجهة بعلامات
detail_media = تشغيل الصوت والفيديو
detail_menus = القوائم والقوائم السياقية ومربعات الحوار
detail_model = سجلات مع تراجع وإعادة
detail_network = طلبات HTTP ومقابس الويب
detail_notify = الإشعارات والشارات
detail_pager = التنقل بين الصفحات بالسحب
detail_physics = الجاذبية والتصادمات والنوابض
detail_push = رسائل فورية عبر مُرحِّل
detail_query = استعلامات على قاعدة بيانات
detail_resources = بيانات وصور مضمّنة
detail_scripting = تسجيل البرامج النصية وإعادة تشغيلها
detail_security = سلسلة المفاتيح والقياسات الحيوية ومفاتيح المرور
detail_settings = التفضيلات وتخزينها
detail_sign_in = OAuth وOpenID Connect
detail_speech = النطق والاستجابة اللمسية
detail_split = عروض مقسّمة وفواصل
detail_stack = الدفع والسحب والأغطية
detail_styles = التعبئة والحدود والظلال والتحويلات
detail_system = الجهاز والبطارية والمستشعرات والرجوع
detail_tabs = علامات تبويب بشارات
detail_text = الخطوط والأوزان والنص المنسّق
detail_text_areas = تحرير متعدد الأسطر
detail_text_fields = إدخال بسطر واحد
detail_toolbars = عناصر شريط الأدوات والبحث
detail_tree = مخططات بصفوف قابلة للتوسيع
detail_tweaks = تحسينات صغيرة للعناصر
detail_web_view = صفحات الويب وجسر JavaScript

## dnd
dnd_accept = أفلت هنا
dnd_choose_file = اختر ملفًا لسحبه
dnd_data = أُفلت { $count } بايت من { $mime }
dnd_disallowed = لا يقبل هذا الهدف هذا النوع من البيانات.
dnd_empty = لم يُفلت شيء بعد
dnd_hint = اسحب نصوصًا أو صورًا أو ملفات إلى الهدف.
dnd_new_window = اسحب للخارج لفتح نافذة جديدة
dnd_ready = جاهز للإفلات

## env
env_height_class = فئة الارتفاع
env_off = متوقف
env_on = مفعّل
env_reduce_motion = تقليل الحركة
env_title = البيئة
env_width_class = فئة العرض

## feedback
feedback_close = إغلاق
feedback_draft = نص المسودة
feedback_length = الطول
feedback_long = طويل
feedback_medium = متوسط
feedback_narrow = نافذة ضيقة
feedback_open = فتح
feedback_popover = فقاعة منبثقة
feedback_popover_help = تشير الفقاعة إلى عنصر التحكم الذي فتحها.
feedback_popover_long = تحتوي الفقاعات أكثر من سطر: نموذجًا قصيرًا أو قائمة خيارات أو بضع فقرات من المساعدة.
feedback_popover_medium = تُغلق الفقاعات عند النقر في مكان آخر.
feedback_popover_short = مرحبًا من فقاعة منبثقة.
feedback_short = قصير
feedback_show = إظهار
feedback_toast = إشعار منبثق
feedback_toast_help = يظهر الإشعار المنبثق لفترة قصيرة ثم يختفي تلقائيًا.
feedback_toast_long = تم الحفظ. تُحفظ تغييراتك على هذا الجهاز وستجدها عند فتح التطبيق في المرة القادمة.
feedback_toast_medium = تم الحفظ في مستنداتك.
feedback_toast_short = تم الحفظ
feedback_tooltip = تلميح
feedback_tooltip_help = مرّر فوق الزر لترى تلميحه.
feedback_tooltip_long = تسمّي التلميحات عنصر التحكم وقد تضيف شرحًا قصيرًا لوظيفته.
feedback_tooltip_medium = يحفظ المستند الحالي
feedback_tooltip_short = حفظ

## field
field_done = تم
field_name = الاسم
field_name_hint = اسمك

## flavor
flavor_add = إضافة نكهة
flavor_placeholder = اسم النكهة
flavor_title = النكهات

## fmt
fmt_date = { DATETIME($d, dateStyle: "long") }
fmt_date_label = التاريخ
fmt_datetime = { DATETIME($dt, dateStyle: "medium", timeStyle: "short") }
fmt_datetime_label = التاريخ والوقت
fmt_fraction = { NUMBER($n, minimumFractionDigits: 2) }
fmt_fraction_label = الكسور
fmt_number = { NUMBER($n) }
fmt_number_label = الرقم
fmt_percent = { NUMBER($p, style: "percent") }
fmt_percent_label = النسبة المئوية
fmt_sorted_label = مرتّب
fmt_time = { DATETIME($t, timeStyle: "short") }
fmt_time_label = الوقت

## focus
focus_blur_btn = إزالة التركيز
focus_bool_placeholder = ركّز هنا
focus_bool_section = التركيز من علامة منطقية
focus_city_label = المدينة
focus_clear = مسح
focus_current_label = الحقل المركّز عليه
focus_email_label = البريد الإلكتروني
focus_focus_btn = تركيز
focus_group_section = مجموعة التركيز
focus_name_label = الاسم
focus_next = الحقل التالي
focus_probe_button = زر
focus_probe_caption = تنقّل بين عناصر التحكم بمفتاح Tab لترى أيها يأخذ التركيز.
focus_probe_section = عناصر تحكم قابلة للتركيز
focus_probe_slider = شريط التمرير
focus_probe_toggle = مفتاح تبديل
focus_state_label = حالة التركيز
focus_state_off = غير مركّز
focus_state_on = مركّز

## fruit
fruit_apple = تفاح
fruit_banana = موز
fruit_cherry = كرز
fruit_date = تمر
fruit_elderberry = البلسان

## gauge
gauge_value_label = القيمة

## google
google_client_placeholder = معرّف العميل
google_sign_in = تسجيل الدخول باستخدام Google
google_signed_in = تم تسجيل الدخول باسم { $id }
google_title = Google

## grid
grid_col_name = الاسم
grid_col_points = النقاط
grid_col_wins = الانتصارات
grid_day_n = اليوم { $n }
grid_event_focus = وقت التركيز
grid_event_review = مراجعة
grid_month_title = الشهر
grid_sizing_content = الحجم حسب المحتوى
grid_sizing_fixed = عرض ثابت
grid_sizing_longer = خلية أطول تحتاج إلى مساحة أكبر
grid_sizing_short = قصير
grid_stress_add = إضافة صفوف
grid_stress_bump = تغيير القيم
grid_tab_basics = الأساسيات
grid_tab_composite = مركّب
grid_tab_sizing = التحجيم
grid_tab_spanning = الامتداد
grid_tab_stress = الضغط

## group
group_app = التطبيق
group_controls = عناصر التحكم
group_data = البيانات
group_graphics = الرسوميات
group_layout = التخطيط
group_navigation = التنقل
group_overview = نظرة عامة
group_platform = المنصة
group_starred = المميزة بنجمة

## half
half_level = المستوى
half_readout = المستوى { $level }
half_title = نصف ورقة

## haptics
haptics_error = خطأ
haptics_heavy = قوي
haptics_last = آخر ما شُغّل
haptics_last_played = شُغّل { $style }
haptics_light = خفيف
haptics_medium = متوسط
haptics_none = لم يُشغَّل شيء بعد
haptics_selection = تحديد
haptics_song_cascade = شلال
haptics_song_celebration = احتفال
haptics_song_heartbeat = نبض القلب
haptics_song_levelup = ترقية المستوى
haptics_songs_caption = الأنماط
haptics_success = نجاح
haptics_supported_no = الاستجابة اللمسية غير متاحة على هذا الجهاز
haptics_supported_yes = الاستجابة اللمسية متاحة
haptics_warning = تحذير

## http
http_checking = جارٍ التحقق…
http_idle = لم يُتحقق بعد

## increment
increment = زيادة

## item
item_none = لم يُحدَّد شيء
item_untitled = بلا عنوان

## items
items_empty = لا توجد عناصر

## keychain
keychain_backend_label = الخدمة الخلفية
keychain_entries_label = الإدخالات
keychain_entries_none = لا توجد إدخالات
keychain_idle = لم يُنفَّذ شيء بعد
keychain_key_label = المفتاح
keychain_key_placeholder = اسم العنصر
keychain_level_first_unlock = بعد أول إلغاء قفل
keychain_level_presence = حضور المستخدم
keychain_level_unlocked = أثناء إلغاء القفل
keychain_presence_reason = أكّد هويتك لقراءة هذا السر
keychain_protection_label = الحماية
keychain_read = قراءة
keychain_read_presence = قراءة مع التحقق من الحضور
keychain_read_value = القراءة: { $value }
keychain_remove = إزالة
keychain_removed = أُزيل { $key }
keychain_save = حفظ
keychain_saved = حُفظ { $key }
keychain_secret_label = السر
keychain_secret_placeholder = القيمة السرية
keychain_support_label = الدعم
keychain_title = سلسلة المفاتيح

## list
list_activated = فُتح الصف { $row }
list_add = إضافة
list_align = محاذاة التمرير
list_align_center = الوسط
list_align_end = النهاية
list_align_nearest = الأقرب
list_align_start = البداية
list_caption = { $count } صفوف
list_clear_selection = مسح التحديد
list_delete = حذف
list_empty = القائمة فارغة.
list_footer = { $count } صفوف إجمالًا
list_insert = إدراج
list_opt_automatic = تلقائي
list_opt_content = المحتوى
list_opt_default = افتراضي
list_opt_delete = اسحب للحذف
list_opt_editing = التحرير
list_opt_gestures_footer = تعتمد الإيماءات على دعم المنصة.
list_opt_inset_grouped = مجمّع بهامش
list_opt_inset_hint = تقع الصفوف على بطاقات مستديرة.
list_opt_item = العنصر
list_opt_multi = تحديد متعدد
list_opt_off = متوقف
list_opt_on = مفعّل
list_opt_plain = عادي
list_opt_pull = اسحب للتحديث
list_opt_reorder = إعادة الترتيب
list_opt_row_height = ارتفاع الصف
list_opt_sections = الأقسام
list_opt_separators = الفواصل
list_opt_swipe = إجراءات السحب
list_opt_uniform = موحّد
list_options = الخيارات
list_options_behavior = السلوك
list_options_gestures = الإيماءات
list_options_layout = التخطيط
list_options_title = خيارات القائمة
list_order = الترتيب: { $rows }
list_remove = إزالة
list_remove_all = إزالة الكل
list_reorder_hint = اسحب الصفوف لتغيير ترتيبها.
list_reset = إعادة تعيين
list_row = الصف { $n }
list_row_note = سطر ثانٍ من التفاصيل لهذا الصف
list_row_note_long = تكبر الصفوف التي يحدد محتواها حجمها لتتسع لنص أطول، مثل هذا السطر الثالث الذي يلتف في نافذة ضيقة.
list_section = الصفوف { $first }–{ $last }
list_selection = { $count ->
    [one] صف واحد محدد: { $rows }
    [two] صفان محددان: { $rows }
    [few] { $count } صفوف محددة: { $rows }
   *[other] { $count } صفًا محددًا: { $rows }
}
list_selection_none = لم يُحدَّد شيء
list_shuffle = خلط
list_swipe_deselect = إلغاء التحديد
list_swipe_select = تحديد
list_visible = عرض الصفوف من { $first } إلى { $last }
list_visible_first = أول صف مرئي: { $first }
list_visible_none = لا توجد صفوف مرئية

## loc
loc_current_label = اللغة الحالية
loc_dates_section = التواريخ
loc_live_note = تتغير النصوص والأرقام والتواريخ فور اختيارك لغة أخرى.
loc_locale_section = اللغة
loc_numbers_section = الأرقام
loc_plurals_section = صيغ الجمع
loc_reset = استخدام لغة النظام
loc_sorting_section = الفرز

## location
location_accuracy = الدقة
location_altitude = الارتفاع عن سطح البحر
location_coords = { $lat }، { $lon }
location_permission = إذن الموقع
location_start = بدء التحديثات
location_stop = إيقاف التحديثات
location_unavailable = الموقع غير متاح
location_unknown = غير معروف
location_waiting = بانتظار تحديد الموقع…

## map
map_fit = إظهار كل العلامات
map_fly = الطيران إلى المعلم التالي
map_load_failed = تعذّر تحميل الخريطة.
map_locate = إظهار موقعي
map_locate_failed = { $why ->
    [denied] رُفض الوصول إلى الموقع.
    [off] خدمات الموقع متوقفة.
    [timeout] استغرق تحديد موقعك وقتًا طويلًا.
    [unavailable] موقعك غير متاح.
   *[other] تعذّر العثور على موقعك.
}
map_locating = جارٍ تحديد موقعك…
map_missing_api_key = يحتاج مزوّد الخرائط هذا إلى مفتاح API.
map_north = الشمال للأعلى
map_play_services_unavailable = خدمة الخرائط غير متاحة على هذا الجهاز.
map_provider_apple = خرائط Apple
map_provider_google = خرائط Google
map_provider_osm = OpenStreetMap
map_readout = { $status ->
    [ready] جاهزة
    [failed] فشل: { $reason }
   *[loading] جارٍ التحميل
} · { $lat }، { $lng } · التكبير { $zoom } · { $bearing ->
    [0] الشمال للأعلى
   *[other] الاتجاه { $bearing }°
}
map_rotate = تدوير
map_sight = { $sight ->
    [center] وسط الجزيرة
    [coast] الساحل الشرقي
    [trafalgar] ميدان ترافالغار
    [here] موقعك
   *[bridge] جسر البرج
}
map_source_bright = ساطع
map_source_colorful = ملوّن
map_source_colorful_dark = ملوّن داكن
map_source_dark = داكن
map_source_fiord = فيورد
map_source_liberty = ليبرتي
map_source_positron = بوزيترون
map_source_sample = جزيرة نموذجية
map_tap_feature = { $layer }: { $name }
map_tap_layer = الطبقة { $layer }
map_tap_marker = العلامة: { $sight ->
    [center] وسط الجزيرة
    [coast] الساحل الشرقي
    [trafalgar] ميدان ترافالغار
    [here] موقعك
   *[bridge] جسر البرج
}
map_tap_nothing = لا شيء هنا
map_tap_prompt = انقر على الخريطة أو على علامة.

## menu
menu_actual_size = الحجم الفعلي
menu_appearance = المظهر
menu_archive = أرشفة
menu_clear_menu = مسح القائمة
menu_context = انقر بالزر الأيمن لمزيد من الخيارات
menu_copy_image = نسخ الصورة
menu_duplicate = تكرار
menu_edit = تحرير
menu_file = ملف
menu_forward = إعادة توجيه
menu_get_info = الحصول على المعلومات
menu_inbox = البريد الوارد
menu_move_to = نقل إلى
menu_open = فتح
menu_open_recent = فتح الأخيرة
menu_reload = إعادة التحميل
menu_rename = إعادة التسمية
menu_reply = رد
menu_save = حفظ
menu_save_as = حفظ باسم…
menu_save_image = حفظ الصورة
menu_script = برنامج نصي
menu_share = مشاركة
menu_view = عرض

## menus
menus_appmenu_section = قائمة التطبيق
menus_context_section = القوائم السياقية
menus_dialogs_section = مربعات الحوار
menus_last = آخر أمر
menus_lifecycle = دورة الحياة
menus_messages_section = الرسائل
menus_photo_section = صورة
menus_target = انقر بالزر الأيمن هنا

## mix
mix_custom = مزيج مخصص

## modal
modal_alert = تنبيه
modal_confirm = تأكيد
modal_delete = تأكيد الحذف
modal_prompt = مطالبة
modal_result_label = النتيجة
modal_sheet = ورقة

## model
model_add = إضافة مهمة
model_caption = { $count } مهام
model_cost = { $paths } مسارات عبر { $nodes } عقد
model_delete = حذف المهمة
model_hide_done = إخفاء المكتملة
model_redo = إعادة
model_selected = المحدد: { $title }
model_selected_none = لم تُحدَّد أي مهمة
model_storage_file = مخزّن في { $file }
model_storage_memory = محفوظ في الذاكرة فقط
model_undo = تراجع

## msg
msg_subject_one = غداء يوم الجمعة؟
msg_subject_three = صور من الرحلة
msg_subject_two = ملاحظات الاجتماع

## name
name_placeholder = الاسم

## nav
nav_about = حول
nav_animation = الحركة
nav_badge = الشارة
nav_battery = البطارية
nav_benchmark = قياس الأداء
nav_camera = الكاميرا
nav_canvas = اللوحة
nav_charts = المخططات
nav_clipboard = الحافظة
nav_compose = البطاقات والبيئة
nav_content_list = قائمة المحتوى
nav_controls = عناصر التحكم
nav_crash = الإبلاغ عن الأعطال
nav_cursors = المؤشرات
nav_dates = التواريخ
nav_deviceinfo = الجهاز
nav_drag_drop = السحب والإفلات
nav_feedback = الملاحظات
nav_feeds = الموجزات
nav_files = الملفات
nav_files_storage = الملفات والتخزين
nav_focus = التركيز
nav_gestures = الإيماءات
nav_grid = الشبكة
nav_haptics = الاستجابة اللمسية
nav_images = الصور
nav_items = العناصر
nav_keyboard = لوحة المفاتيح
nav_layout = التخطيط
nav_list = القائمة
nav_localization = الترجمة والتوطين
nav_location = الموقع
nav_lottie = ملفات الحركة
nav_map = الخريطة
nav_media = الوسائط
nav_menus = القوائم والأوامر
nav_model = النموذج
nav_network_http = الشبكة
nav_notify = الإشعارات
nav_notify_badge = الإشعارات والشارات
nav_pager = الصفحات
nav_physics = الفيزياء
nav_prefs = التفضيلات
nav_push = الرسائل الفورية
nav_query = الاستعلام
nav_resources = الموارد
nav_scripting = البرمجة النصية
nav_security = الأمان
nav_sensors = المستشعرات
nav_signin = تسجيل الدخول
nav_sound = الصوت
nav_speech_haptics = النطق واللمس
nav_split = العرض المقسّم
nav_stack = المكدّس
nav_styles = الأنماط
nav_system = النظام
nav_tabs = علامات التبويب
nav_text = النص
nav_textareas = مناطق النص
nav_textfields = حقول النص
nav_toolbars = أشرطة الأدوات
nav_tree = الشجرة
nav_tweaks = تعديلات
nav_webview = محتوى الويب

## net
net_average = متوسط الجلسة: الرفع { $upload } ك.ب/ث · التنزيل { $download } ك.ب/ث
net_body = المحتوى
net_cancel = إلغاء
net_cancelled = أُلغي
net_closed = مغلق
net_connected = متصل
net_download_preset = تنزيل عينة
net_error = خطأ: { $error }
net_failure_value = { $rate }٪ إخفاقات
net_failures = الإخفاقات
net_headers = الترويسات
net_intercept = اعتراض الطلبات
net_message = الرسالة
net_method = الطريقة
net_native = العميل الأصلي
net_native_only = مع العميل الأصلي فقط
net_offline = غير متصل
net_options = الخيارات
net_pause = إيقاف مؤقت
net_provider = المزوّد
net_provider_note = يحدد المزوّد طريقة انتقال الطلبات.
net_rate = المعدل
net_real_down = التنزيل الفعلي
net_real_up = الرفع الفعلي
net_received = استُلم { $bytes } بايت
net_request = الطلب
net_reqwest = العميل المدمج
net_seconds = ثوانٍ
net_send_request = إرسال الطلب
net_series = سلسلة
net_sim_down = التنزيل المحاكى
net_sim_up = الرفع المحاكى
net_simulation = محاكاة الشبكة
net_speed = السرعة
net_speed_value = { $speed } ك.ب/ث
net_statistics = الإحصاءات
net_timeout = المهلة
net_timeout_value = { $seconds } ث
net_totals = أُرسل { $sent } بايت · استُلم { $received } بايت · نشطة { $active } · فاشلة { $failed }
net_transport = النقل
net_upload_preset = رفع عينة
net_url = العنوان
net_ws_note = تُعاد رسائل WebSocket من خادم الاختبار المحلي.

## network
network_reading_none = لم تتم قراءة حالة الشبكة بعد
network_reading_offline = غير متصل
network_reading_online = متصل عبر { $kind }، محدود: { $expensive }
network_refresh = قراءة حالة الشبكة
network_status_section = حالة الشبكة

## notify
notify_badge = الشارة
notify_body_default = طلبك في الطريق.
notify_body_label = النص
notify_body_placeholder = نص الإشعار
notify_cancel = إلغاء المعلّقة
notify_caps_post = يمكن نشر الإشعارات
notify_caps_schedule_os = يجدول سطح المكتب الإشعارات
notify_caps_schedule_process = يجدول التطبيق الإشعارات أثناء تشغيله
notify_caps_unsupported = الإشعارات غير متاحة
notify_delay = التأخير
notify_delay_15s = بعد 15 ثانية
notify_delay_5s = بعد 5 ثوانٍ
notify_delay_60s = بعد دقيقة
notify_delay_now = الآن
notify_importance = الأهمية
notify_importance_default = عادية
notify_importance_high = مرتفعة
notify_importance_low = منخفضة
notify_importance_urgent = عاجلة
notify_last = آخر إشعار
notify_perm_granted = تم منح الإذن
notify_perm_missing = لم يُمنح الإذن
notify_perm_request = طلب الإذن
notify_post = نشر الإشعار
notify_sound = تشغيل صوت
notify_status_cancelled = أُلغي
notify_status_failed = تعذّر النشر
notify_status_idle = لم يُنشر شيء بعد
notify_status_posted = نُشر
notify_status_scheduled = مجدول
notify_title_default = تحديث التوصيل
notify_title_label = العنوان
notify_title_placeholder = عنوان الإشعار

## ok
ok = موافق

## passkeys
passkeys_asserted = تم تسجيل الدخول بمفتاح المرور { $id }
passkeys_available_no = مفاتيح المرور غير متاحة
passkeys_available_yes = مفاتيح المرور متاحة
passkeys_create = إنشاء مفتاح مرور
passkeys_created = تم إنشاء مفتاح المرور { $id }
passkeys_get = تسجيل الدخول بمفتاح مرور
passkeys_idle = لم يُنفَّذ شيء بعد
passkeys_prompting = بانتظار مطالبة مفتاح المرور…
passkeys_rp_placeholder = الطرف المعتمد
passkeys_title = مفاتيح المرور

## perm
perm_open_settings = فتح الإعدادات
perm_request = طلب الوصول

## permission
permission_NSBluetoothAlwaysUsageDescription = يستخدم فيتريلو البلوتوث للعثور على الملحقات القريبة.
permission_biometrics = يستخدم فيتريلو القياسات الحيوية للتأكد من هويتك.
permission_camera = يستخدم فيتريلو الكاميرا لالتقاط الصور في صفحة الكاميرا.
permission_location_when_in_use = يعرض فيتريلو موقعك على الخريطة.
permission_motion = يقرأ فيتريلو مستشعرات الحركة في صفحة المستشعرات.

## picker
picker_inline = مضمّن
picker_menu = قائمة
picker_segmented = مقسّم
picker_selected = المحدد

## pistachio
pistachio = فستق

## plural
plural_items = { $count ->
    [0] لا شيء بعد
    [one] عنصر واحد
    [two] عنصران
    [few] { $count } عناصر
    [many] { $count } عنصرًا
   *[other] { $count } عنصر
}

## prefs
prefs_empty = لا توجد قيمة مخزنة
prefs_launches = مرات التشغيل
prefs_note_label = ملاحظة
prefs_placeholder = اكتب ملاحظة
prefs_reset = إعادة تعيين التفضيلات
prefs_tracking = التفضيلات المخزنة
prefs_value_label = القيمة
prefs_window_title = التفضيلات

## push
push_accepted = تم التسجيل لدى المُرحِّل
push_advanced = متقدم
push_caption = تصل الرسائل عبر مُرحِّل أثناء تشغيل التطبيق.
push_denied = رُفض التسجيل
push_error = خطأ: { $error }
push_hint = أرسل رسالة إلى نفسك لتراها تصل.
push_network_busy = الشبكة مشغولة، حاول مجددًا بعد قليل.
push_no_token = لا يوجد رمز بعد
push_opened = فُتح «{ $title }»
push_received = استُلم «{ $title }»
push_relay = المُرحِّل
push_relay_none = لم يُضبط أي مُرحِّل
push_remove = إلغاء التسجيل
push_removed = أُلغي التسجيل
push_requested = جارٍ التسجيل…
push_sandbox = بيئة الاختبار
push_scheduled = { $seconds ->
    [one] تصل خلال ثانية واحدة
    [two] تصل خلال ثانيتين
    [few] تصل خلال { $seconds } ثوانٍ
   *[other] تصل خلال { $seconds } ثانية
}
push_send_later = { $seconds ->
    [one] إرسال بعد ثانية واحدة
    [two] إرسال بعد ثانيتين
    [few] إرسال بعد { $seconds } ثوانٍ
   *[other] إرسال بعد { $seconds } ثانية
}
push_send_now = إرسال الآن
push_sending = جارٍ الإرسال…
push_token = الرمز
push_token_apns = رمز Apple للإشعارات
push_token_fcm = رمز Firebase
push_token_none = لا يوجد رمز إشعارات
push_too_soon = يُرجى الانتظار قبل الإرسال مجددًا.
push_unavailable = الرسائل الفورية غير متاحة
push_waiting = بانتظار الرسائل…

## query
query_caption = { $count } من { $total } سجل
query_fts = البحث في النص الكامل
query_resident = حُمّل { $resident } من { $total }
query_selected = المحدد: { $title }
query_selected_none = لم يُحدَّد شيء
query_star = تمييز بنجمة
query_starred = المميزة بنجمة فقط
query_viewport = الصفوف المرئية
query_viewport_box = الصفوف من { $from } إلى { $to }

## refresh
refresh_tier_emulated = تحديث يرسمه التطبيق
refresh_tier_native = السحب للتحديث من النظام

## resources
resources_data_section = البيانات
resources_greeting = نص مضمّن: { $text }
resources_image_section = الصورة
resources_missing = مورد مفقود: { $name }
resources_numbers = { $len } بايت، البايت الأول { $byte }

## scripting
scripting_copied = نُسخ البرنامج النصي
scripting_copy = نسخ البرنامج النصي
scripting_delay_label = التأخير بين الخطوات
scripting_delay_unit = م‌ث
scripting_export = تصدير
scripting_library_title = المكتبة
scripting_name_hint = اسم البرنامج النصي
scripting_pick = اختر برنامجًا نصيًا
scripting_record = تسجيل
scripting_save = حفظ
scripting_saved = حُفظ البرنامج النصي
scripting_saved_label = البرامج النصية المحفوظة
scripting_script_title = البرنامج النصي
scripting_stop = إيقاف
scripting_transport_title = المسجّل

## scroll
scroll_to_bottom = التمرير إلى الأسفل
scroll_to_item = التمرير إلى العنصر
scroll_to_top = التمرير إلى الأعلى

## search
search_clear = مسح البحث

## settings
settings_catalog = فهرس الصفحات
settings_catalog_subtitle = كل صفحات المعرض
settings_clear_starred = مسح الصفحات المميزة بنجمة
settings_clear_starred_confirm = إزالة كل النجوم؟
settings_diagnostics = التشخيص
settings_diagnostics_subtitle = السجلات وتقارير الأعطال
settings_starred_count = الصفحات المميزة بنجمة

## share
share_demo_clear = نسيان
share_demo_cleared = تم النسيان
share_demo_failed = فشلت المشاركة
share_demo_fallback = نُسخ بدلًا من مشاركته
share_demo_none = لم يُستلم شيء بعد
share_demo_open = مشاركة…
share_demo_receive_hint = افتح ملفًا باستخدام فيتريلو لتستلمه هنا.
share_demo_remember = تذكّر
share_demo_remembered = تم التذكّر
share_demo_title = المشاركة

## show
show_source = إظهار الشيفرة المصدرية

## signin
signin_client_id_placeholder = معرّف العميل
signin_idle = تم تسجيل الخروج
signin_issuer_placeholder = عنوان الجهة المُصدِرة
signin_need_client_id = أدخل معرّف العميل أولًا.
signin_need_discovery = ابحث عن الجهة المُصدِرة أولًا.
signin_nothing_to_refresh = لا يوجد رمز تحديث.
signin_oidc_title = OpenID Connect
signin_provider_apple = Apple
signin_provider_custom = جهة مُصدِرة مخصصة
signin_provider_demo = عرض توضيحي محلي
signin_provider_google = Google
signin_refresh = تحديث الرموز
signin_refresh_no = بلا رمز تحديث
signin_refresh_yes = رمز التحديث محفوظ
signin_refreshed = تم تحديث الرموز
signin_revoke = إبطال
signin_revoked = أُبطلت الرموز
signin_sign_in = تسجيل الدخول
signin_sign_in_silent = تسجيل الدخول بصمت
signin_sign_out = تسجيل الخروج
signin_signed_in = تم تسجيل الدخول باسم { $name } ({ $email })، المعرّف { $sub }
signin_signed_out = تم تسجيل الخروج
signin_silent_demo_only = يعمل تسجيل الدخول الصامت مع العرض التوضيحي المحلي فقط.
signin_tokens = رمز الوصول صالح لمدة { $secs } ث · النطاق { $scope } · { $refresh }
signin_userinfo = جلب معلومات المستخدم
signin_userinfo_ok = معلومات المستخدم لـ { $sub }
signin_working = جارٍ العمل…

## size
size_large = كبير
size_medium = متوسط
size_small = صغير

## sound
sound_card = المؤثرات الصوتية
sound_center = الوسط
sound_click = نقرة
sound_confirm = تأكيد
sound_error = خطأ
sound_glass = زجاج
sound_jingle = لحن قصير
sound_last = آخر ما شُغّل
sound_last_played = شُغّل { $clip }
sound_left = يسار
sound_loop = تكرار
sound_loop_volume = مستوى صوت التكرار
sound_looping = قيد التكرار
sound_looping_clip = تكرار { $clip }
sound_looping_none = لا يوجد تكرار
sound_none = لم يُشغَّل شيء بعد
sound_pan_caption = التوازن
sound_right = يمين
sound_volume = مستوى الصوت

## speech
speech_emulated = ينطقه صوت بديل
speech_native = ينطقه النظام
speech_phrase = مرحبًا من فيتريلو.
speech_speak = انطق
speech_state_finished = انتهى
speech_state_speaking = جارٍ النطق…
speech_state_stopped = متوقف
speech_stop = إيقاف
speech_support_label = الدعم
speech_title = النطق
speech_unsupported = النطق غير متاح

## split
split_arrangement_title = الترتيب
split_caption = التسمية التوضيحية
split_caption_placeholder = اكتب تسمية توضيحية
split_composed = مركّب
split_count = الأشكال
split_filled = مملوء
split_form_title = الشكل
split_hint = اسحب الفاصل لتغيير حجم الأجزاء.
split_hue = درجة اللون
split_native = العرض المقسّم للنظام
split_radius = نصف قطر الزاوية
split_readout = { $count } أشكال، نصف القطر { $radius }
split_shape = الشكل
split_shape_circle = دائرة
split_shape_diamond = معيّن
split_shape_square = مربع
split_share = مشاركة
split_stacked = مكدّس
split_support_label = الدعم
split_support_title = دعم التقسيم

## support
support_emulated_here = محاكى على سطح المكتب هذا
support_missing_here = غير متاح على سطح المكتب هذا

## tab
tab_detail_link = فتح التفاصيل
tab_detail_route = التفاصيل
tab_dynamic_add = إضافة علامة تبويب
tab_dynamic_remove = إزالة علامة التبويب
tab_dynamic_title = علامة تبويب جديدة
tab_one = واحد
tab_set_badges = تعيين الشارات
tab_set_sounds = تشغيل الأصوات
tab_state_note = تحتفظ كل علامة تبويب بحالتها.
tab_three = ثلاثة
tab_two = اثنان

## time
time_compact = مضغوط
time_picked = الوقت المختار
time_seconds = مع الثواني

## toolbar
toolbar_appearance_ignored = يحدد النظام المظهر «{ $mode }» هنا.
toolbar_appearance_label = المظهر
toolbar_clear_search = مسح البحث
toolbar_controls_title = عناصر شريط الأدوات
toolbar_enabled_label = مفعّل
toolbar_extra = إضافي
toolbar_extra_label = زر إضافي
toolbar_extra_tooltip = زر إضافي في شريط الأدوات
toolbar_last_extra = ضُغط الزر الإضافي
toolbar_last_label = آخر إجراء
toolbar_last_new = ضُغط «جديد»
toolbar_last_none = لا يوجد إجراء بعد
toolbar_menu_copy_script = نسخ البرنامج النصي
toolbar_menu_open_scripting = فتح البرمجة النصية
toolbar_new = جديد
toolbar_off = متوقف
toolbar_on = مفعّل
toolbar_presses = { $count ->
    [zero] لم يُضغط بعد
    [one] ضُغط مرة واحدة
    [two] ضُغط مرتين
    [few] ضُغط { $count } مرات
   *[other] ضُغط { $count } مرة
}
toolbar_presses_label = الضغطات
toolbar_query_empty = لا يوجد بحث بعد
toolbar_query_label = البحث
toolbar_readout_title = القراءة
toolbar_search_placeholder = البحث في الصفحات
toolbar_seed_search = ملء البحث
toolbar_seed_text = كواكب
toolbar_star_label = نجمة
toolbar_transport_idle = خامل
toolbar_transport_label = المسجّل
toolbar_transport_paused = متوقف مؤقتًا
toolbar_transport_playing = قيد التشغيل
toolbar_transport_recording = قيد التسجيل
toolbar_unsupported = عنصر شريط الأدوات هذا غير متاح هنا.

## tree
tree_add_file = إضافة ملف
tree_collapse_all = طي الكل
tree_count = { $count ->
    [zero] لا عناصر
    [one] عنصر واحد
    [two] عنصران
    [few] { $count } عناصر
   *[other] { $count } عنصرًا
}
tree_ctx_delete = حذف
tree_ctx_duplicate = تكرار
tree_ctx_move_down = نقل للأسفل
tree_ctx_move_up = نقل للأعلى
tree_ctx_new_file = ملف جديد
tree_expand_all = توسيع الكل
tree_hint = اسحب الصفوف إلى المجلدات لنقلها.
tree_lock = قفل الشجرة
tree_move = نُقل { $name } إلى { $parent } في الموضع { $index }
tree_move_append = نُقل { $name } إلى { $parent }
tree_move_none = لم يُنقل شيء بعد
tree_multi = تحديد متعدد
tree_reveal = إظهار التحديد
tree_root = المشروع
tree_selection = { $count ->
    [one] المحدد: { $names }
    [two] عنصران محددان: { $names }
    [few] { $count } عناصر محددة: { $names }
   *[other] { $count } عنصرًا محددًا: { $names }
}
tree_selection_none = لم يُحدَّد شيء

## tweaks
tweaks_bezel_caption = لا يرسم الزر إطارًا حتى يُمرَّر فوقه.
tweaks_bezel_title = زر بلا حدود
tweaks_label_caption = يمكن أن تأخذ التسميات فئة نمط من مجموعة الأدوات.
tweaks_label_class = فئة النمط «{ $class }»
tweaks_label_sample = تسمية منسّقة
tweaks_label_title = فئات التسميات
tweaks_ref_caption = مرجع إلى عنصر الواجهة الأصلي، محفوظ طالما بقي موجودًا.
tweaks_ref_cleared = تم مسح المرجع
tweaks_ref_live = المرجع نشط
tweaks_ref_title = مرجع أصلي
tweaks_selectable_text = يمكنك تحديد هذا النص ونسخه.
tweaks_selectable_title = نص قابل للتحديد
tweaks_stock = افتراضي
tweaks_ticks_caption = يلتقط شريط التمرير علامات التدريج.
tweaks_ticks_title = علامات شريط التمرير
tweaks_tweaked = معدّل

## vanilla
vanilla = فانيليا

## vectors
vectors_alias_note = تُربط أسماء الرموز المختلفة بين المنصات بأيقونة واحدة.
vectors_cycle_tint = تبديل اللون
vectors_live_tint = لون مباشر
vectors_pick_tint = اختر لونًا
vectors_sizes = الأحجام
vectors_tints = الألوان
vectors_title = الرموز
vectors_weights = الأوزان
vectors_zoom = التكبير

## voice
voice_search_placeholder = البحث بالصوت

## ws
ws_close = إغلاق
ws_connect = اتصال
ws_send = إرسال
ws_title = WebSocket
