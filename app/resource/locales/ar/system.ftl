
## battery
battery_charging = قيد الشحن
battery_level = المستوى
battery_reading = البطارية: { $percent } · { $state }
battery_reading_absent = لا توجد بطارية في هذا الجهاز
battery_reading_none = لم تتم قراءة حالة البطارية بعد
battery_refresh = قراءة البطارية

## deviceinfo
deviceinfo_model = الطراز: { $value }
deviceinfo_no = لا
deviceinfo_refresh = قراءة معلومات الجهاز
deviceinfo_simulator = محاكي: { $value }
deviceinfo_system = النظام: {$name} {$version}
deviceinfo_yes = نعم

## sensor
sensor_accelerometer = مقياس التسارع
sensor_axis_x = x
sensor_axis_y = y
sensor_axis_z = z
sensor_calibrated = معايَر
sensor_compass = البوصلة
sensor_compass_hint = أمسك الجهاز بشكل مستوٍ لقراءة الاتجاه.
sensor_east = شرق
sensor_gyroscope = الجيروسكوب
sensor_heading = الاتجاه { $degrees }°
sensor_live = مباشر
sensor_magnetometer = مقياس المغناطيسية
sensor_north = شمال
sensor_permission = إذن الحركة
sensor_reading = x { $x } · y { $y } · z { $z } { $unit }
sensor_rotation = الدوران
sensor_rotation_hint = أدر الجهاز لترى المعدلات تتغير.
sensor_south = جنوب
sensor_tilt = الميل
sensor_tilt_hint = أمِل الجهاز لتحريك الفقاعة.
sensor_unavailable = هذا المستشعر غير متاح
sensor_uncalibrated_hint = حرّك الجهاز على شكل الرقم ثمانية لمعايرته.
sensor_unit_acceleration = م/ث²
sensor_unit_magnetic = ميكروتسلا
sensor_unit_rotation = راديان/ث
sensor_waiting = بانتظار القراءات…
sensor_west = غرب

## system
system_back_arm = اعتراض الرجوع
system_back_hint = عند التفعيل، تُعالَج إيماءة الرجوع هنا بدلًا من مغادرة الصفحة.
system_back_press = اضغط رجوع
system_back_status = تبقّى { $remaining }، عولج { $handled }
system_back_stop = إيقاف الاعتراض
