
## gestures
gestures_hit_subtitle = أي شكل يتلقى النقرة حيث تتداخل الأشكال.
gestures_hit_title = اختبار الإصابة
gestures_pointer_began = بدأ
gestures_pointer_changed = تغيّر
gestures_pointer_contacts = نقاط التلامس
gestures_pointer_ended = انتهى
gestures_pointer_hint_pointer = اضغط وحرّك الفأرة على المسرح.
gestures_pointer_hint_touch = المس المسرح وحرّك أصابعك.
gestures_pointer_hover = تمرير
gestures_pointer_location = الموقع
gestures_pointer_one_contact = نقطة تلامس واحدة
gestures_pointer_phase = المرحلة
gestures_pointer_speed = السرعة
gestures_pointer_speed_value = { $speed } نقطة/ث
gestures_pointer_stage_label = مسرح المؤشر
gestures_pointer_subtitle = مواقع المؤشر ومراحله وسرعته الخام.
gestures_pointer_tap = نقرة
gestures_pointer_title = المؤشر
gestures_pointer_translation = الإزاحة
gestures_pointer_waiting = بانتظار المؤشر
gestures_press_derived_note = تُستنتج النقرات المزدوجة والضغطات الطويلة من النقرات.
gestures_press_doubles = نقرات مزدوجة
gestures_press_holds = ضغطات طويلة
gestures_press_pad_label = منطقة الضغط
gestures_press_pad_pointer = انقر أو انقر نقرًا مزدوجًا أو اضغط مطوّلًا على زر الفأرة.
gestures_press_pad_touch = انقر أو انقر مرتين أو اضغط مطوّلًا.
gestures_press_subtitle = نقرات ونقرات مزدوجة وضغطات طويلة على منطقة واحدة.
gestures_press_taps = نقرات
gestures_press_title = الضغطات
gestures_reset = إعادة تعيين
gestures_slop_caption = النقطة { $dot } في منطقة { $area }
gestures_slop_count = { $count ->
    [zero] لا نقرات داخل منطقة التسامح
    [one] نقرة واحدة داخل منطقة التسامح
    [two] نقرتان داخل منطقة التسامح
    [few] { $count } نقرات داخل منطقة التسامح
   *[other] { $count } نقرة داخل منطقة التسامح
}
gestures_slop_target_label = هدف صغير
gestures_slop_unsupported = النقطة { $dot }: لا توجد منطقة إصابة موسّعة هنا
gestures_swipe_count = عمليات السحب
gestures_swipe_release = أفلت للتأكيد
gestures_swipe_row_pointer = اسحب الصف جانبيًا بالفأرة.
gestures_swipe_row_title = اسحبني
gestures_swipe_row_touch = اسحب الصف يسارًا أو يمينًا.
gestures_swipe_subtitle = صف يكشف إجراءات عند سحبه.
gestures_swipe_title = السحب
gestures_through_button = خلف الطبقة
gestures_through_caption = تمر النقرات عبر الطبقة الشفافة.
gestures_transform_angle = الزاوية
gestures_transform_hint_pointer = مرّر للتكبير، واسحب للتحريك، وShift مع التمرير للتدوير.
gestures_transform_hint_touch = اقرص للتكبير، ودوّر بإصبعين، واسحب للتحريك.
gestures_transform_offset = الإزاحة
gestures_transform_scale = المقياس
gestures_transform_stage_label = مسرح التحويل
gestures_transform_subtitle = اقرص ودوّر وحرّك بطاقة واحدة.
gestures_transform_title = التحويل
