# Vitrello: the application's Simplified Chinese texts.

## about
about_group_app = 应用
about_group_controls = 控件
about_group_data = 数据
about_group_graphics = 图形
about_group_layout = 布局
about_group_navigation = 导航
about_group_platform = 平台
about_id = 应用 ID
about_link_docs = 文档
about_link_source = 源代码
about_link_zub = 关于 Zub
about_links_subtitle = 进一步了解该框架
about_links_title = 链接
about_locale = 语言区域
about_model = 设备型号
about_os = 操作系统
about_stat_groups = 分组
about_stat_languages = 语言
about_stat_pages = 页面
about_text = Vitrello 是 Zub 框架的展示库：每个页面都在此桌面上演示一项功能。
about_toolkit = 工具包

## activity
activity_off = 活动指示器已停止
activity_on = 活动指示器运行中

## alert
alert_body = 这是一个只有一个按钮的简单提醒。
alert_title = 请注意

## app
app_title = Vitrello

## apple
apple_sign_in = 通过 Apple 登录
apple_signed_in = 已登录为 { $user }
apple_title = Apple

## async
async_data_cancel = 取消
async_data_edit = 修改请求
async_data_fail = 让下次加载失败
async_data_failed = 加载失败
async_data_loading = 正在加载…
async_data_note = 请求变化时资源会重新加载；过时的结果会被丢弃。
async_data_refresh = 刷新
async_data_refreshing = 正在刷新…
async_data_retained = 加载期间显示上一个值
async_data_source = 来源
async_data_title = 异步数据
async_data_value = { $source } 已响应请求 { $request }

## badge
badge_android_note = 启动器徽标取决于桌面环境的支持。
badge_caps_emulated = 徽标由应用自行显示
badge_caps_native = 徽标由桌面显示
badge_caps_none = 徽标不可用
badge_clear = 清除徽标
badge_count = { $count }
badge_count_label = 数量
badge_last = 最近更改
badge_minus = 减少
badge_plus = 增加
badge_set = 设置徽标
badge_set_text = 设置文字徽标
badge_status_cleared = 徽标已清除
badge_status_idle = 尚无徽标
badge_status_set = 徽标已设为 { $count }
badge_status_text = 文字徽标已设置

## bench
bench_count = 行数
bench_parameters = 参数
bench_rows = { $rows ->
   *[other] { $rows } 行
}
bench_rows_one = 一行
bench_rows_other = 多行
bench_seed = 随机种子
bench_tab_swiftui = 参照
bench_tab_zub = Zub

## biometrics
biometrics_authenticate = 验证身份
biometrics_availability_label = 可用性
biometrics_biometry_label = 生物识别
biometrics_cancel = 取消
biometrics_credential_label = 设备凭据
biometrics_idle = 尚未请求
biometrics_prompting = 正在等待验证提示…
biometrics_reason_placeholder = 应用请求的原因
biometrics_support_label = 支持情况
biometrics_title = 生物识别提示
biometrics_verified = 已通过 { $method } 验证

## camera
camera_flip = 切换摄像头
camera_last_photo_section = 最近的照片
camera_no_photo = 还没有照片
camera_permission_label = 权限
camera_permission_section = 访问权限
camera_photo_label = 照片
camera_photo_size = { $width } × { $height } · { $name }
camera_state_label = 状态
camera_take_photo = 拍照
camera_viewfinder_section = 取景器

## cancel
cancel = 取消

## chocolate
chocolate = 巧克力

## clipboard
clipboard_copied = 已复制到剪贴板
clipboard_copy = 复制
clipboard_copy_failed = 复制失败
clipboard_empty = 剪贴板为空
clipboard_idle = 尚未复制任何内容
clipboard_paste = 粘贴
clipboard_pasted = 已从剪贴板粘贴
clipboard_placeholder = 要复制的文本

## cmd
cmd_add = 添加
cmd_appearance_dark = 深色
cmd_appearance_light = 浅色
cmd_appearance_system = 跟随系统
cmd_clear_recording = 清除录制
cmd_delete = 删除
cmd_pause = 暂停
cmd_play = 运行脚本
cmd_record = 录制
cmd_resume = 继续
cmd_screenshot = 保存截图…
cmd_star = 收藏此页
cmd_stop_recording = 停止录制
cmd_toggle_pseudo_locale = 切换伪语言
cmd_unstar = 取消收藏

## color
color_blue = 蓝色
color_green = 绿色
color_orange = 橙色
color_red = 红色

## commands
commands_add = 添加命令
commands_title = 命令

## compose
compose_card_body = 卡片将相关内容分组并适应窗口大小。
compose_card_title = 卡片
compose_env_value = 此文本跟随环境的语言设置。

## confirm
confirm_body = 要继续吗？
confirm_title = 确认

## counter
counter_value = { $count ->
   *[other] 已点按 { $count } 次
}

## cover
cover_dismiss = 关闭
cover_title = 全屏覆盖页

## crash
crash_abort = 中止进程
crash_abort_label = 中止
crash_clear = 清除报告
crash_contained = 触发受控的崩溃
crash_contained_label = 受控崩溃
crash_empty = 没有崩溃报告
crash_report_section = 最近的报告
crash_segv = 以段错误崩溃
crash_segv_label = 段错误
crash_send = 发送报告
crash_trigger_section = 触发崩溃

## ctl
ctl_a11y_heading = 无障碍
ctl_accessibility = 无障碍标签
ctl_activity = 活动指示器
ctl_announce = 播报
ctl_announce_emulated = 在此桌面上，播报以显示代替朗读。
ctl_announce_hint = 向屏幕阅读器发送消息。
ctl_announced_times = 已播报 { $count } 次
ctl_badge = 徽标
ctl_bordered = 带边框
ctl_buttons = 按钮
ctl_color = 颜色
ctl_combo_box = 组合框
ctl_combo_note = 输入一个值或从列表中选择。
ctl_composed = 组合
ctl_composed_stepper = 组合步进器
ctl_date = 日期
ctl_destructive = 破坏性
ctl_disabled = 已禁用
ctl_divider = 分隔线
ctl_gauge = 仪表
ctl_icon_label = 图标和标签
ctl_icon_only = 仅图标
ctl_image = 图像
ctl_indicators = 指示器
ctl_link = 链接
ctl_link_text = 打开项目页面
ctl_notes_placeholder = 备注
ctl_off = 关
ctl_on = 开
ctl_pickers = 选择器
ctl_plain = 普通
ctl_press = 按我
ctl_presses = 按下次数
ctl_progress = 进度
ctl_prominent = 醒目
ctl_search_field = 搜索框
ctl_slider = 滑块
ctl_spinner = 旋转指示器
ctl_state = 状态
ctl_stepped = 分级
ctl_stepper = 步进器
ctl_switches = 开关
ctl_text_area = 文本区域
ctl_text_entry = 文本输入
ctl_text_field = 文本框
ctl_time = 时间
ctl_tinted = 着色
ctl_toggle = 切换

## cursors
cursors_busy_title = 忙碌
cursors_drag_title = 拖动
cursors_emulated = 由应用绘制的光标
cursors_hint = 将指针移到各区域上查看对应光标。
cursors_native = 系统光标
cursors_native_none = 此处没有系统光标
cursors_native_title = 系统光标
cursors_nested_inner = 内部区域
cursors_nested_outer = 外部区域
cursors_nested_title = 嵌套区域
cursors_reactive_pick = 选择光标
cursors_reactive_title = 由信号决定的光标
cursors_resize_title = 调整大小
cursors_shapes_title = 形状
cursors_support_label = 支持情况
cursors_support_title = 光标支持
cursors_unsupported = 光标不可用

## date
date_bounded = 限本年内
date_compact = 紧凑
date_picked = 已选日期

## dates
dates_composed = 日期和时间
dates_composed_section = 组合
dates_date_section = 日期
dates_time_section = 时间

## decrement
decrement = 减少

## delete
delete = 删除
delete_body = 此操作无法撤销。
delete_title = 删除此项目？

## detail
detail_about = 本展示库简介及运行环境
detail_animation = 动画数值、弹簧与过渡
detail_benchmark = 构建并更新大量行
detail_camera = 取景器与照片
detail_canvas = 使用路径、文本和图像绘图
detail_charts = 可交互的动画图表
detail_content_list = 支持滑动操作和重新排序的行
detail_controls = 按钮、开关、滑块和选择器
detail_crash_reporting = 崩溃记录与报告
detail_cursors = 各区域的指针形状
detail_dates = 日期和时间选择器
detail_drag_drop = 在组件和应用之间拖放
detail_feedback = 提示条、弹出框和工具提示
detail_feeds = 实时时间线与图片流
detail_files = 打开、保存和记住文件
detail_focus = 键盘焦点及其顺序
detail_gestures = 点按、长按、拖动和捏合
detail_grid = 支持跨格单元的网格
detail_images = 加载、缩放和特效
detail_keyboard = 按键、修饰键和快捷键
detail_layout = 堆叠、换行和自定义布局
detail_list = 长列表、分组与选择
detail_localization = 语言、数字和日期
detail_lottie = 来自文件的矢量动画
detail_map = 带标记的矢量地图
detail_media = 音频和视频播放
detail_menus = 菜单、上下文菜单和对话框
detail_model = 支持撤销和重做的记录
detail_network = HTTP 请求与 WebSocket
detail_notify = 通知与徽标
detail_pager = 滑动翻页
detail_physics = 重力、碰撞和弹簧
detail_push = 通过中继推送消息
detail_query = 数据库查询
detail_resources = 内置数据与图像
detail_scripting = 录制与回放脚本
detail_security = 钥匙串、生物识别和通行密钥
detail_settings = 偏好设置及其存储
detail_sign_in = OAuth 与 OpenID Connect
detail_speech = 语音与触感反馈
detail_split = 分栏视图与分隔条
detail_stack = 推入、弹出和覆盖页
detail_styles = 填充、边框、阴影和变换
detail_system = 设备、电池、传感器与返回
detail_tabs = 带徽标的标签页
detail_text = 字体、字重和富文本
detail_text_areas = 多行编辑
detail_text_fields = 单行输入
detail_toolbars = 工具栏项目与搜索
detail_tree = 可展开的大纲树
detail_tweaks = 组件的细节调整
detail_web_view = 网页与 JavaScript 桥接

## dnd
dnd_accept = 拖放到此处
dnd_choose_file = 选择要拖动的文件
dnd_data = 已放入 { $count } 字节的 { $mime }
dnd_disallowed = 此目标不接受该类型的数据。
dnd_empty = 尚未放入任何内容
dnd_hint = 将文本、图像或文件拖到目标上。
dnd_new_window = 拖出以打开新窗口
dnd_ready = 可以放入

## env
env_height_class = 高度类别
env_off = 关
env_on = 开
env_reduce_motion = 减少动态效果
env_title = 环境
env_width_class = 宽度类别

## feedback
feedback_close = 关闭
feedback_draft = 草稿文本
feedback_length = 长度
feedback_long = 长
feedback_medium = 中
feedback_narrow = 窄窗口
feedback_open = 打开
feedback_popover = 弹出框
feedback_popover_help = 弹出框指向打开它的控件。
feedback_popover_long = 弹出框可容纳不止一行：简短表单、选项列表或几段帮助文字。
feedback_popover_medium = 点击别处时弹出框会关闭。
feedback_popover_short = 来自弹出框的问候。
feedback_short = 短
feedback_show = 显示
feedback_toast = 提示条
feedback_toast_help = 提示条短暂出现后会自动消失。
feedback_toast_long = 已保存。你的更改保留在此设备上，下次打开应用时仍在。
feedback_toast_medium = 已保存到你的文稿。
feedback_toast_short = 已保存
feedback_tooltip = 工具提示
feedback_tooltip_help = 将指针悬停在按钮上查看工具提示。
feedback_tooltip_long = 工具提示说明控件名称，也可简要解释其作用。
feedback_tooltip_medium = 保存当前文稿
feedback_tooltip_short = 保存

## field
field_done = 完成
field_name = 名称
field_name_hint = 你的名字

## flavor
flavor_add = 添加口味
flavor_placeholder = 口味名称
flavor_title = 口味

## fmt
fmt_date = { DATETIME($d, dateStyle: "long") }
fmt_date_label = 日期
fmt_datetime = { DATETIME($dt, dateStyle: "medium", timeStyle: "short") }
fmt_datetime_label = 日期和时间
fmt_fraction = { NUMBER($n, minimumFractionDigits: 2) }
fmt_fraction_label = 小数
fmt_number = { NUMBER($n) }
fmt_number_label = 数字
fmt_percent = { NUMBER($p, style: "percent") }
fmt_percent_label = 百分比
fmt_sorted_label = 排序
fmt_time = { DATETIME($t, timeStyle: "short") }
fmt_time_label = 时间

## focus
focus_blur_btn = 取消焦点
focus_bool_placeholder = 让我获得焦点
focus_bool_section = 由布尔值控制的焦点
focus_city_label = 城市
focus_clear = 清除
focus_current_label = 当前焦点字段
focus_email_label = 电子邮件
focus_focus_btn = 聚焦
focus_group_section = 焦点组
focus_name_label = 姓名
focus_next = 下一个字段
focus_probe_button = 按钮
focus_probe_caption = 用 Tab 键遍历控件，查看哪些能获得焦点。
focus_probe_section = 可获得焦点的控件
focus_probe_slider = 滑块
focus_probe_toggle = 开关
focus_state_label = 焦点状态
focus_state_off = 未获得焦点
focus_state_on = 已获得焦点

## fruit
fruit_apple = 苹果
fruit_banana = 香蕉
fruit_cherry = 樱桃
fruit_date = 椰枣
fruit_elderberry = 接骨木果

## gauge
gauge_value_label = 数值

## google
google_client_placeholder = 客户端 ID
google_sign_in = 通过 Google 登录
google_signed_in = 已登录为 { $id }
google_title = Google

## grid
grid_col_name = 名称
grid_col_points = 积分
grid_col_wins = 胜场
grid_day_n = 第 { $n } 天
grid_event_focus = 专注时间
grid_event_review = 评审
grid_month_title = 月
grid_sizing_content = 按内容调整大小
grid_sizing_fixed = 固定宽度
grid_sizing_longer = 需要更多空间的较长单元格
grid_sizing_short = 短
grid_stress_add = 添加行
grid_stress_bump = 更新数值
grid_tab_basics = 基础
grid_tab_composite = 组合
grid_tab_sizing = 尺寸
grid_tab_spanning = 跨格
grid_tab_stress = 压力测试

## group
group_app = 应用
group_controls = 控件
group_data = 数据
group_graphics = 图形
group_layout = 布局
group_navigation = 导航
group_overview = 概览
group_platform = 平台
group_starred = 已收藏

## half
half_level = 级别
half_readout = 级别 { $level }
half_title = 半屏面板

## haptics
haptics_error = 错误
haptics_heavy = 重
haptics_last = 最近播放
haptics_last_played = 已播放 { $style }
haptics_light = 轻
haptics_medium = 中
haptics_none = 尚未播放
haptics_selection = 选择
haptics_song_cascade = 瀑布
haptics_song_celebration = 庆祝
haptics_song_heartbeat = 心跳
haptics_song_levelup = 升级
haptics_songs_caption = 模式
haptics_success = 成功
haptics_supported_no = 此设备不支持触感反馈
haptics_supported_yes = 支持触感反馈
haptics_warning = 警告

## http
http_checking = 正在检查…
http_idle = 尚未检查

## increment
increment = 增加

## item
item_none = 未选择任何项
item_untitled = 未命名

## items
items_empty = 没有项目

## keychain
keychain_backend_label = 后端
keychain_entries_label = 条目
keychain_entries_none = 没有条目
keychain_idle = 尚未执行任何操作
keychain_key_label = 键
keychain_key_placeholder = 项目名称
keychain_level_first_unlock = 首次解锁后
keychain_level_presence = 用户在场
keychain_level_unlocked = 解锁时
keychain_presence_reason = 请确认是你本人以读取此机密
keychain_protection_label = 保护级别
keychain_read = 读取
keychain_read_presence = 读取并验证在场
keychain_read_value = 读取：{ $value }
keychain_remove = 移除
keychain_removed = 已移除 { $key }
keychain_save = 保存
keychain_saved = 已保存 { $key }
keychain_secret_label = 机密
keychain_secret_placeholder = 机密值
keychain_support_label = 支持情况
keychain_title = 钥匙串

## list
list_activated = 已打开第 { $row } 行
list_add = 添加
list_align = 滚动对齐
list_align_center = 居中
list_align_end = 末尾
list_align_nearest = 最近
list_align_start = 开头
list_caption = { $count } 行
list_clear_selection = 清除选择
list_delete = 删除
list_empty = 列表为空。
list_footer = 共 { $count } 行
list_insert = 插入
list_opt_automatic = 自动
list_opt_content = 内容
list_opt_default = 默认
list_opt_delete = 滑动删除
list_opt_editing = 编辑
list_opt_gestures_footer = 手势取决于平台支持。
list_opt_inset_grouped = 内嵌分组
list_opt_inset_hint = 行显示在圆角卡片上。
list_opt_item = 项目
list_opt_multi = 多选
list_opt_off = 关
list_opt_on = 开
list_opt_plain = 普通
list_opt_pull = 下拉刷新
list_opt_reorder = 重新排序
list_opt_row_height = 行高
list_opt_sections = 分组
list_opt_separators = 分隔线
list_opt_swipe = 滑动操作
list_opt_uniform = 统一
list_options = 选项
list_options_behavior = 行为
list_options_gestures = 手势
list_options_layout = 布局
list_options_title = 列表选项
list_order = 顺序：{ $rows }
list_remove = 移除
list_remove_all = 全部移除
list_reorder_hint = 拖动行以更改顺序。
list_reset = 重置
list_row = 第 { $n } 行
list_row_note = 此行的第二行详细信息
list_row_note_long = 按内容调整大小的行会随较长文本变高，比如这第三行，在窄窗口中会自动换行。
list_section = 第 { $first }–{ $last } 行
list_selection = { $count ->
   *[other] 已选择 { $count } 项：{ $rows }
}
list_selection_none = 未选择任何项
list_shuffle = 打乱
list_swipe_deselect = 取消选择
list_swipe_select = 选择
list_visible = 显示第 { $first } 至 { $last } 行
list_visible_first = 第一个可见行：{ $first }
list_visible_none = 没有可见的行

## loc
loc_current_label = 当前语言
loc_dates_section = 日期
loc_live_note = 选择其他语言后，文本、数字和日期会立即改变。
loc_locale_section = 语言
loc_numbers_section = 数字
loc_plurals_section = 复数
loc_reset = 使用系统语言
loc_sorting_section = 排序

## location
location_accuracy = 精度
location_altitude = 海拔
location_coords = { $lat }，{ $lon }
location_permission = 位置权限
location_start = 开始更新
location_stop = 停止更新
location_unavailable = 位置信息不可用
location_unknown = 未知
location_waiting = 正在等待位置…

## map
map_fit = 显示所有标记
map_fly = 飞往下一个景点
map_load_failed = 无法加载地图。
map_locate = 显示我的位置
map_locate_failed = { $why ->
    [denied] 位置访问被拒绝。
    [off] 定位服务已关闭。
    [timeout] 查找你的位置超时。
    [unavailable] 无法获取你的位置。
   *[other] 找不到你的位置。
}
map_locating = 正在查找你的位置…
map_missing_api_key = 此地图提供商需要 API 密钥。
map_north = 北向朝上
map_play_services_unavailable = 此设备上无法使用地图服务。
map_provider_apple = Apple 地图
map_provider_google = Google 地图
map_provider_osm = OpenStreetMap
map_readout = { $status ->
    [ready] 就绪
    [failed] 失败：{ $reason }
   *[loading] 加载中
} · { $lat }，{ $lng } · 缩放 { $zoom } · { $bearing ->
    [0] 北向朝上
   *[other] 方位 { $bearing }°
}
map_rotate = 旋转
map_sight = { $sight ->
    [center] 岛屿中心
    [coast] 东海岸
    [trafalgar] 特拉法尔加广场
    [here] 你的位置
   *[bridge] 伦敦塔桥
}
map_source_bright = 明亮
map_source_colorful = 多彩
map_source_colorful_dark = 多彩深色
map_source_dark = 深色
map_source_fiord = 峡湾
map_source_liberty = Liberty
map_source_positron = Positron
map_source_sample = 示例岛屿
map_tap_feature = { $layer }：{ $name }
map_tap_layer = 图层 { $layer }
map_tap_marker = 标记：{ $sight ->
    [center] 岛屿中心
    [coast] 东海岸
    [trafalgar] 特拉法尔加广场
    [here] 你的位置
   *[bridge] 伦敦塔桥
}
map_tap_nothing = 此处没有内容
map_tap_prompt = 点按地图或标记。

## menu
menu_actual_size = 实际大小
menu_appearance = 外观
menu_archive = 归档
menu_clear_menu = 清除菜单
menu_context = 右键点击查看更多
menu_copy_image = 拷贝图像
menu_duplicate = 复制副本
menu_edit = 编辑
menu_file = 文件
menu_forward = 转发
menu_get_info = 显示简介
menu_inbox = 收件箱
menu_move_to = 移到
menu_open = 打开
menu_open_recent = 打开最近使用
menu_reload = 重新载入
menu_rename = 重命名
menu_reply = 回复
menu_save = 保存
menu_save_as = 另存为…
menu_save_image = 存储图像
menu_script = 脚本
menu_share = 共享
menu_view = 显示

## menus
menus_appmenu_section = 应用菜单
menus_context_section = 上下文菜单
menus_dialogs_section = 对话框
menus_last = 最近的命令
menus_lifecycle = 生命周期
menus_messages_section = 消息
menus_photo_section = 照片
menus_target = 在此处右键点击

## mix
mix_custom = 自定义混合

## modal
modal_alert = 提醒
modal_confirm = 确认
modal_delete = 删除确认
modal_prompt = 输入提示
modal_result_label = 结果
modal_sheet = 面板

## model
model_add = 添加任务
model_caption = { $count } 项任务
model_cost = { $nodes } 个节点上的 { $paths } 条路径
model_delete = 删除任务
model_hide_done = 隐藏已完成
model_redo = 重做
model_selected = 已选择：{ $title }
model_selected_none = 未选择任务
model_storage_file = 存储于 { $file }
model_storage_memory = 仅保存在内存中
model_undo = 撤销

## msg
msg_subject_one = 周五一起吃午饭？
msg_subject_three = 旅行照片
msg_subject_two = 会议记录

## name
name_placeholder = 名称

## nav
nav_about = 关于
nav_animation = 动画
nav_badge = 徽标
nav_battery = 电池
nav_benchmark = 基准测试
nav_camera = 相机
nav_canvas = 画布
nav_charts = 图表
nav_clipboard = 剪贴板
nav_compose = 卡片与环境
nav_content_list = 内容列表
nav_controls = 控件
nav_crash = 崩溃报告
nav_cursors = 光标
nav_dates = 日期
nav_deviceinfo = 设备
nav_drag_drop = 拖放
nav_feedback = 反馈
nav_feeds = 信息流
nav_files = 文件
nav_files_storage = 文件与存储
nav_focus = 焦点
nav_gestures = 手势
nav_grid = 网格
nav_haptics = 触感
nav_images = 图像
nav_items = 项目
nav_keyboard = 键盘
nav_layout = 布局
nav_list = 列表
nav_localization = 本地化
nav_location = 位置
nav_lottie = 动画文件
nav_map = 地图
nav_media = 媒体
nav_menus = 菜单与命令
nav_model = 模型
nav_network_http = 网络
nav_notify = 通知
nav_notify_badge = 通知与徽标
nav_pager = 分页
nav_physics = 物理
nav_prefs = 偏好设置
nav_push = 推送消息
nav_query = 查询
nav_resources = 资源
nav_scripting = 脚本
nav_security = 安全
nav_sensors = 传感器
nav_signin = 登录
nav_sound = 声音
nav_speech_haptics = 语音与触感
nav_split = 分栏视图
nav_stack = 堆栈
nav_styles = 样式
nav_system = 系统
nav_tabs = 标签页
nav_text = 文本
nav_textareas = 文本区域
nav_textfields = 文本框
nav_toolbars = 工具栏
nav_tree = 树
nav_tweaks = 微调
nav_webview = 网页内容

## net
net_average = 本次会话平均：上传 { $upload } KiB/s · 下载 { $download } KiB/s
net_body = 正文
net_cancel = 取消
net_cancelled = 已取消
net_closed = 已关闭
net_connected = 已连接
net_download_preset = 下载示例
net_error = 错误：{ $error }
net_failure_value = { $rate }% 失败率
net_failures = 失败率
net_headers = 标头
net_intercept = 拦截请求
net_message = 消息
net_method = 方法
net_native = 原生客户端
net_native_only = 仅限原生客户端
net_offline = 离线
net_options = 选项
net_pause = 暂停
net_provider = 提供方
net_provider_note = 由提供方决定请求如何传输。
net_rate = 速率
net_real_down = 实际下载
net_real_up = 实际上传
net_received = 已接收 { $bytes } 字节
net_request = 请求
net_reqwest = 内置客户端
net_seconds = 秒
net_send_request = 发送请求
net_series = 系列
net_sim_down = 模拟下载
net_sim_up = 模拟上传
net_simulation = 网络模拟
net_speed = 速度
net_speed_value = { $speed } KiB/s
net_statistics = 统计
net_timeout = 超时
net_timeout_value = { $seconds } 秒
net_totals = 已发送 { $sent } 字节 · 已接收 { $received } 字节 · 活动 { $active } · 失败 { $failed }
net_transport = 传输
net_upload_preset = 上传示例
net_url = 地址
net_ws_note = WebSocket 消息由本地测试服务器回显。

## network
network_reading_none = 尚未读取网络状态
network_reading_offline = 离线
network_reading_online = 通过 { $kind } 在线，按流量计费：{ $expensive }
network_refresh = 读取网络状态
network_status_section = 网络状态

## notify
notify_badge = 徽标
notify_body_default = 你的订单正在配送中。
notify_body_label = 正文
notify_body_placeholder = 通知内容
notify_cancel = 取消待发通知
notify_caps_post = 可以发布通知
notify_caps_schedule_os = 由桌面安排通知
notify_caps_schedule_process = 应用运行时自行安排通知
notify_caps_unsupported = 通知不可用
notify_delay = 延迟
notify_delay_15s = 15 秒后
notify_delay_5s = 5 秒后
notify_delay_60s = 1 分钟后
notify_delay_now = 立即
notify_importance = 重要性
notify_importance_default = 普通
notify_importance_high = 高
notify_importance_low = 低
notify_importance_urgent = 紧急
notify_last = 最近的通知
notify_perm_granted = 已授权
notify_perm_missing = 未授权
notify_perm_request = 请求权限
notify_post = 发布通知
notify_sound = 播放声音
notify_status_cancelled = 已取消
notify_status_failed = 无法发布
notify_status_idle = 尚未发布任何通知
notify_status_posted = 已发布
notify_status_scheduled = 已安排
notify_title_default = 配送更新
notify_title_label = 标题
notify_title_placeholder = 通知标题

## ok
ok = 确定

## passkeys
passkeys_asserted = 已使用通行密钥 { $id } 登录
passkeys_available_no = 通行密钥不可用
passkeys_available_yes = 通行密钥可用
passkeys_create = 创建通行密钥
passkeys_created = 已创建通行密钥 { $id }
passkeys_get = 使用通行密钥登录
passkeys_idle = 尚未执行任何操作
passkeys_prompting = 正在等待通行密钥提示…
passkeys_rp_placeholder = 依赖方
passkeys_title = 通行密钥

## perm
perm_open_settings = 打开设置
perm_request = 请求访问

## permission
permission_NSBluetoothAlwaysUsageDescription = Vitrello 使用蓝牙查找附近的配件。
permission_biometrics = Vitrello 使用生物识别确认你的身份。
permission_camera = Vitrello 使用相机在相机页面拍照。
permission_location_when_in_use = Vitrello 会在地图上显示你的位置。
permission_motion = Vitrello 在传感器页面读取运动传感器。

## picker
picker_inline = 内嵌
picker_menu = 菜单
picker_segmented = 分段
picker_selected = 已选择

## pistachio
pistachio = 开心果

## plural
plural_items = { $count ->
    [0] 暂无内容
   *[other] { $count } 个项目
}

## prefs
prefs_empty = 未存储任何值
prefs_launches = 启动次数
prefs_note_label = 备注
prefs_placeholder = 写一条备注
prefs_reset = 重置偏好设置
prefs_tracking = 已存储的偏好设置
prefs_value_label = 数值
prefs_window_title = 偏好设置

## push
push_accepted = 已在中继注册
push_advanced = 高级
push_caption = 应用运行时，消息经由中继送达。
push_denied = 注册被拒绝
push_error = 错误：{ $error }
push_hint = 给自己发一条消息，看看它如何送达。
push_network_busy = 网络繁忙，请稍后再试。
push_no_token = 尚无令牌
push_opened = 已打开“{ $title }”
push_received = 已收到“{ $title }”
push_relay = 中继
push_relay_none = 未配置中继
push_remove = 取消注册
push_removed = 已取消注册
push_requested = 正在注册…
push_sandbox = 测试环境
push_scheduled = { $seconds ->
   *[other] { $seconds } 秒后送达
}
push_send_later = { $seconds ->
   *[other] { $seconds } 秒后发送
}
push_send_now = 立即发送
push_sending = 正在发送…
push_token = 令牌
push_token_apns = Apple 推送令牌
push_token_fcm = Firebase 令牌
push_token_none = 没有推送令牌
push_too_soon = 请稍候再发送。
push_unavailable = 推送消息不可用
push_waiting = 正在等待消息…

## query
query_caption = { $total } 条记录中的 { $count } 条
query_fts = 全文搜索
query_resident = 已加载 { $resident }/{ $total }
query_selected = 已选择：{ $title }
query_selected_none = 未选择任何项
query_star = 收藏
query_starred = 仅显示收藏
query_viewport = 可见行
query_viewport_box = 第 { $from } 至 { $to } 行

## refresh
refresh_tier_emulated = 由应用绘制的刷新
refresh_tier_native = 系统下拉刷新

## resources
resources_data_section = 数据
resources_greeting = 内置文本：{ $text }
resources_image_section = 图像
resources_missing = 缺少资源：{ $name }
resources_numbers = { $len } 字节，首字节 { $byte }

## scripting
scripting_copied = 脚本已复制
scripting_copy = 复制脚本
scripting_delay_label = 步骤间隔
scripting_delay_unit = 毫秒
scripting_export = 导出
scripting_library_title = 脚本库
scripting_name_hint = 脚本名称
scripting_pick = 选择脚本
scripting_record = 录制
scripting_save = 保存
scripting_saved = 脚本已保存
scripting_saved_label = 已保存的脚本
scripting_script_title = 脚本
scripting_stop = 停止
scripting_transport_title = 录制器

## scroll
scroll_to_bottom = 滚动到底部
scroll_to_item = 滚动到项目
scroll_to_top = 滚动到顶部

## search
search_clear = 清除搜索

## settings
settings_catalog = 页面目录
settings_catalog_subtitle = 展示库的所有页面
settings_clear_starred = 清除收藏的页面
settings_clear_starred_confirm = 移除所有收藏？
settings_diagnostics = 诊断
settings_diagnostics_subtitle = 日志与崩溃报告
settings_starred_count = 已收藏的页面

## share
share_demo_clear = 忘记
share_demo_cleared = 已忘记
share_demo_failed = 共享失败
share_demo_fallback = 已改为复制
share_demo_none = 尚未收到任何内容
share_demo_open = 共享…
share_demo_receive_hint = 用 Vitrello 打开文件即可在此接收。
share_demo_remember = 记住
share_demo_remembered = 已记住
share_demo_title = 共享

## show
show_source = 显示源代码

## signin
signin_client_id_placeholder = 客户端 ID
signin_idle = 已退出登录
signin_issuer_placeholder = 签发方地址
signin_need_client_id = 请先输入客户端 ID。
signin_need_discovery = 请先查找签发方。
signin_nothing_to_refresh = 没有刷新令牌。
signin_oidc_title = OpenID Connect
signin_provider_apple = Apple
signin_provider_custom = 自定义签发方
signin_provider_demo = 本地演示
signin_provider_google = Google
signin_refresh = 刷新令牌
signin_refresh_no = 无刷新令牌
signin_refresh_yes = 已保留刷新令牌
signin_refreshed = 令牌已刷新
signin_revoke = 撤销
signin_revoked = 令牌已撤销
signin_sign_in = 登录
signin_sign_in_silent = 静默登录
signin_sign_out = 退出登录
signin_signed_in = 已登录为 { $name }（{ $email }），主体 { $sub }
signin_signed_out = 已退出登录
signin_silent_demo_only = 静默登录仅适用于本地演示。
signin_tokens = 访问令牌有效期 { $secs } 秒 · 范围 { $scope } · { $refresh }
signin_userinfo = 获取用户信息
signin_userinfo_ok = { $sub } 的用户信息
signin_working = 处理中…

## size
size_large = 大
size_medium = 中
size_small = 小

## sound
sound_card = 音效
sound_center = 居中
sound_click = 咔嗒
sound_confirm = 确认
sound_error = 错误
sound_glass = 玻璃
sound_jingle = 铃声
sound_last = 最近播放
sound_last_played = 已播放 { $clip }
sound_left = 左
sound_loop = 循环
sound_loop_volume = 循环音量
sound_looping = 循环中
sound_looping_clip = 正在循环 { $clip }
sound_looping_none = 没有循环播放
sound_none = 尚未播放
sound_pan_caption = 声道平衡
sound_right = 右
sound_volume = 音量

## speech
speech_emulated = 由备用语音朗读
speech_native = 由系统朗读
speech_phrase = 来自 Vitrello 的问候。
speech_speak = 朗读
speech_state_finished = 已完成
speech_state_speaking = 正在朗读…
speech_state_stopped = 已停止
speech_stop = 停止
speech_support_label = 支持情况
speech_title = 语音
speech_unsupported = 语音不可用

## split
split_arrangement_title = 排列
split_caption = 说明文字
split_caption_placeholder = 写一段说明
split_composed = 组合
split_count = 形状数
split_filled = 填充
split_form_title = 形状
split_hint = 拖动分隔条以调整窗格大小。
split_hue = 色相
split_native = 系统分栏视图
split_radius = 圆角半径
split_readout = { $count } 个形状，半径 { $radius }
split_shape = 形状
split_shape_circle = 圆形
split_shape_diamond = 菱形
split_shape_square = 方形
split_share = 共享
split_stacked = 堆叠
split_support_label = 支持情况
split_support_title = 分栏支持

## support
support_emulated_here = 在此桌面上模拟实现
support_missing_here = 在此桌面上不可用

## tab
tab_detail_link = 打开详情
tab_detail_route = 详情
tab_dynamic_add = 添加标签页
tab_dynamic_remove = 移除标签页
tab_dynamic_title = 新标签页
tab_one = 一
tab_set_badges = 设置徽标
tab_set_sounds = 播放声音
tab_state_note = 每个标签页保留各自的状态。
tab_three = 三
tab_two = 二

## time
time_compact = 紧凑
time_picked = 已选时间
time_seconds = 含秒

## toolbar
toolbar_appearance_ignored = 此处外观“{ $mode }”由系统决定。
toolbar_appearance_label = 外观
toolbar_clear_search = 清除搜索
toolbar_controls_title = 工具栏项目
toolbar_enabled_label = 已启用
toolbar_extra = 附加
toolbar_extra_label = 附加按钮
toolbar_extra_tooltip = 一个附加的工具栏按钮
toolbar_last_extra = 已按下附加按钮
toolbar_last_label = 最近的操作
toolbar_last_new = 已按下“新建”
toolbar_last_none = 尚无操作
toolbar_menu_copy_script = 复制脚本
toolbar_menu_open_scripting = 打开脚本
toolbar_new = 新建
toolbar_off = 关
toolbar_on = 开
toolbar_presses = { $count ->
   *[other] 已按下 { $count } 次
}
toolbar_presses_label = 按下次数
toolbar_query_empty = 尚未搜索
toolbar_query_label = 搜索
toolbar_readout_title = 读数
toolbar_search_placeholder = 搜索页面
toolbar_seed_search = 填入搜索
toolbar_seed_text = 行星
toolbar_star_label = 收藏
toolbar_transport_idle = 空闲
toolbar_transport_label = 录制器
toolbar_transport_paused = 已暂停
toolbar_transport_playing = 播放中
toolbar_transport_recording = 录制中
toolbar_unsupported = 此处不支持该工具栏项目。

## tree
tree_add_file = 添加文件
tree_collapse_all = 全部折叠
tree_count = { $count ->
   *[other] { $count } 个项目
}
tree_ctx_delete = 删除
tree_ctx_duplicate = 复制副本
tree_ctx_move_down = 下移
tree_ctx_move_up = 上移
tree_ctx_new_file = 新建文件
tree_expand_all = 全部展开
tree_hint = 将行拖到文件夹上即可移动。
tree_lock = 锁定树
tree_move = 已将 { $name } 移入 { $parent } 的第 { $index } 位
tree_move_append = 已将 { $name } 移入 { $parent }
tree_move_none = 尚未移动任何内容
tree_multi = 多选
tree_reveal = 显示所选项
tree_root = 项目
tree_selection = { $count ->
   *[other] 已选择 { $count } 项：{ $names }
}
tree_selection_none = 未选择任何项

## tweaks
tweaks_bezel_caption = 按钮在悬停前不显示边框。
tweaks_bezel_title = 无边框按钮
tweaks_label_caption = 标签可以使用工具包的样式类。
tweaks_label_class = 样式类“{ $class }”
tweaks_label_sample = 带样式的标签
tweaks_label_title = 标签样式类
tweaks_ref_caption = 对原生控件的引用，在其存在期间保留。
tweaks_ref_cleared = 引用已清除
tweaks_ref_live = 引用有效
tweaks_ref_title = 原生引用
tweaks_selectable_text = 你可以选择并复制这段文字。
tweaks_selectable_title = 可选择的文本
tweaks_stock = 默认
tweaks_ticks_caption = 滑块吸附到刻度上。
tweaks_ticks_title = 滑块刻度
tweaks_tweaked = 已调整

## vanilla
vanilla = 香草

## vectors
vectors_alias_note = 各平台名称不同的符号会映射到同一图标。
vectors_cycle_tint = 循环切换色调
vectors_live_tint = 实时色调
vectors_pick_tint = 选择色调
vectors_sizes = 尺寸
vectors_tints = 色调
vectors_title = 符号
vectors_weights = 粗细
vectors_zoom = 缩放

## voice
voice_search_placeholder = 语音搜索

## ws
ws_close = 关闭
ws_connect = 连接
ws_send = 发送
ws_title = WebSocket
