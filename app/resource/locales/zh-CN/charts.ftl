
## chart
chart_axes = 坐标轴

## charts
charts_day_fri = 周五
charts_day_mon = 周一
charts_day_sat = 周六
charts_day_sun = 周日
charts_day_thu = 周四
charts_day_tue = 周二
charts_day_wed = 周三
charts_examples_subtitle = 根据规格构建的图表。
charts_examples_title = 示例
charts_flux_above = 高于平均值 { $delta }
charts_flux_ago = { $minutes } 分钟前
charts_flux_average = 平均值 { $value }
charts_flux_below = 低于平均值 { $delta }
charts_flux_cloud = 云量
charts_flux_key_average = 平均值
charts_flux_key_cloud = 云
charts_flux_key_flux = 通量
charts_flux_new = 新读数
charts_flux_now = 现在
charts_flux_subtitle = 实时到达的太阳通量读数。
charts_flux_title = 实时太阳通量
charts_flux_unit = 瓦/平方米
charts_mirror_after = 之后
charts_mirror_before = 之前
charts_mirror_lost = 损失
charts_mirror_subtitle = 两组数据沿同一轴镜像排列。
charts_mirror_title = 镜像条形图
charts_nights_cell = { $day }：{ $hours } 小时
charts_nights_cell_closed = { $day }：关闭
charts_nights_closed = { $count } 个夜晚关闭
charts_nights_key_closed = 关闭
charts_nights_less = 较少
charts_nights_more = 较多
charts_nights_subtitle = 每晚观测时长，按周排列。
charts_nights_title = 观测之夜
charts_nights_unit = 小时
charts_nights_week = 周
charts_replay = 重播
charts_spectra_caption = 氢、氦和钠的发射谱线。
charts_spectra_subtitle = 可见光范围内的谱线。
charts_spectra_title = 光谱
charts_spectra_visible = 可见光
