
## chart
chart_axes = المحاور

## charts
charts_day_fri = الجمعة
charts_day_mon = الاثنين
charts_day_sat = السبت
charts_day_sun = الأحد
charts_day_thu = الخميس
charts_day_tue = الثلاثاء
charts_day_wed = الأربعاء
charts_examples_subtitle = مخططات مبنية من مواصفات.
charts_examples_title = أمثلة
charts_flux_above = أعلى من المتوسط بـ { $delta }
charts_flux_ago = قبل { $minutes } دقيقة
charts_flux_average = المتوسط { $value }
charts_flux_below = أقل من المتوسط بـ { $delta }
charts_flux_cloud = الغطاء السحابي
charts_flux_key_average = المتوسط
charts_flux_key_cloud = السحب
charts_flux_key_flux = التدفق
charts_flux_new = قراءة جديدة
charts_flux_now = الآن
charts_flux_subtitle = قراءات التدفق الشمسي تصل مباشرة.
charts_flux_title = التدفق الشمسي المباشر
charts_flux_unit = واط/م²
charts_mirror_after = بعد
charts_mirror_before = قبل
charts_mirror_lost = مفقود
charts_mirror_subtitle = سلسلتان متناظرتان حول محور واحد.
charts_mirror_title = أعمدة متناظرة
charts_nights_cell = { $day }: { $hours } س
charts_nights_cell_closed = { $day }: مغلق
charts_nights_closed = { $count } ليالٍ مغلقة
charts_nights_key_closed = مغلق
charts_nights_less = أقل
charts_nights_more = أكثر
charts_nights_subtitle = ساعات الرصد في كل ليلة، أسبوعًا بعد أسبوع.
charts_nights_title = ليالي الرصد
charts_nights_unit = ساعات
charts_nights_week = الأسبوع
charts_replay = إعادة التشغيل
charts_spectra_caption = خطوط انبعاث الهيدروجين والهيليوم والصوديوم.
charts_spectra_subtitle = خطوط طيفية عبر المجال المرئي.
charts_spectra_title = الأطياف
charts_spectra_visible = الضوء المرئي
