
## media
media_buffered = المخزَّن مؤقتًا
media_buffered_unavailable = لا يُبلَّغ عن التخزين المؤقت
media_clip = المقطع
media_clip_credit = وسائط نموذجية صُنعت لهذا المعرض
media_clip_title = مقطع نموذجي
media_error = { $kind ->
    [invalid] الوسائط غير صالحة ({ $operation }).
    [unsupported] هذا التنسيق غير مدعوم ({ $operation }).
    [playback] فشل التشغيل ({ $operation }).
   *[command] فشل الأمر ({ $operation }).
}
media_error_title = مشكلة في التشغيل
media_load = تحميل
media_mute = كتم الصوت
media_none = لم يُحمَّل شيء
media_now_playing = قيد التشغيل الآن
media_pause = إيقاف مؤقت
media_play = تشغيل
media_playback_section = التشغيل
media_played = تم تشغيله
media_player_section = المشغّل
media_rate = السرعة
media_readout_section = الحالة
media_remote = { $command ->
    [play] التحكم عن بُعد: تشغيل
    [pause] التحكم عن بُعد: إيقاف مؤقت
    [toggle] التحكم عن بُعد: تشغيل أو إيقاف مؤقت
    [stop] التحكم عن بُعد: إيقاف
    [next] التحكم عن بُعد: التالي
    [previous] التحكم عن بُعد: السابق
    [seek] التحكم عن بُعد: انتقال
    [forward] التحكم عن بُعد: تقديم
    [backward] التحكم عن بُعد: ترجيع
   *[none] لا توجد أوامر تحكم عن بُعد بعد
}
media_remote_title = أوامر التحكم عن بُعد
media_state = { $state ->
    [idle] خامل
    [loading] جارٍ التحميل
    [playing] قيد التشغيل
    [paused] متوقف مؤقتًا
    [ended] انتهى
   *[error] خطأ
}
media_stream_title = راديو الإنترنت
media_system_note = يمكن لعناصر تحكم الوسائط في سطح المكتب تشغيل هذا المشغّل.
media_system_section = عناصر تحكم النظام
media_volume = مستوى الصوت
media_volume_fixed = يحدد النظام مستوى الصوت
