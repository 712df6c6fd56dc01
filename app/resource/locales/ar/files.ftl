
## files
files_bookmark_failed = تعذّر تذكّر الملف.
files_initial_content = مرحبًا من فيتريلو.
files_open = فتح…
files_opened = فُتح { $name }
files_placeholder = محتوى الملف
files_reopen = إعادة فتح آخر ملف
files_save = حفظ…

## storage
storage_delete = حذف الملف
storage_files_label = الملفات المخزنة
storage_idle = لم يُخزَّن شيء بعد
storage_load = تحميل
storage_placeholder = نص للتخزين
storage_save = حفظ
storage_title = تخزين التطبيق
