
## pager
pager_buttons_note = 使用按钮或滑动来翻页。
pager_carina = 船底座星云
pager_carina_fact = 距离约 7500 光年的恒星摇篮。
pager_earth = 地球
pager_earth_fact = 已知唯一存在生命的世界。
pager_mars = 火星
pager_mars_fact = 拥有太阳系最高的火山——奥林匹斯山。
pager_next = 下一页
pager_pillars = 创生之柱
pager_pillars_fact = 孕育新恒星的气体和尘埃柱。
pager_position = 第 { $page } 页，共 { $count } 页
pager_previous = 上一页
pager_reverse = 倒序
pager_saturn = 土星
pager_saturn_fact = 它的光环主要由水冰构成。
pager_tour_subtitle = 一次简短的星空之旅。
pager_tour_title = 星空之旅
