
## pager
pager_buttons_note = استخدم الأزرار أو اسحب لتغيير الصفحة.
pager_carina = سديم القاعدة
pager_carina_fact = حاضنة نجمية على بعد نحو 7500 سنة ضوئية.
pager_earth = الأرض
pager_earth_fact = العالم الوحيد المعروف بوجود الحياة عليه.
pager_mars = المريخ
pager_mars_fact = موطن أوليمبوس مونس، أعلى بركان في المجموعة الشمسية.
pager_next = التالي
pager_pillars = أعمدة الخلق
pager_pillars_fact = أعمدة من الغاز والغبار تتشكل فيها نجوم جديدة.
pager_position = الصفحة { $page } من { $count }
pager_previous = السابق
pager_reverse = عكس الترتيب
pager_saturn = زحل
pager_saturn_fact = حلقاته مكوّنة في معظمها من جليد الماء.
pager_tour_subtitle = جولة قصيرة في السماء.
pager_tour_title = جولة في السماء
