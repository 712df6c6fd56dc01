
## stack
stack_back_title = رجوع
stack_cover_button = إظهار الغطاء
stack_covers_title = الأغطية والأوراق
stack_detail_title = التفاصيل في المستوى { $depth }
stack_discard_body = ستُفقد تغييراتك.
stack_discard_ok = تجاهل
stack_discard_title = تجاهل التغييرات؟
stack_half_button = إظهار نصف الورقة
stack_item_title = العنصر { $id }
stack_large_button = إظهار العنوان الكبير
stack_large_title = عنوان كبير
stack_link_42 = فتح العنصر 42
stack_locked_button = فتح الصفحة المقفلة
stack_locked_title = صفحة مقفلة
stack_locked_toggle = منع الرجوع
stack_pages_title = الصفحات
stack_param_hint = المعلمة: { $hint }
stack_push = دفع
stack_status_bar = شريط الحالة ظاهر
stack_status_bar_none = شريط الحالة مخفي
stack_unsaved = تغييرات غير محفوظة
