# Simplified Chinese

## Dialog buttons
zub_ok = 确定
zub_cancel = 取消
zub_yes = 是
zub_no = 否
zub_done = 完成
zub_save = 保存
zub_open = 打开
zub_open_folder = 选择文件夹
zub_close = 关闭
zub_delete = 删除

## Standard menu commands
zub_cut = 剪切
zub_copy = 拷贝
zub_paste = 粘贴
zub_select_all = 全选
zub_undo = 撤销
zub_redo = 重做
zub_about = 关于
zub_quit = 退出
zub_preferences = 偏好设置
zub_minimize = 最小化
zub_fullscreen = 进入全屏幕

## Standard menu titles and application-name commands
zub_edit = 编辑
zub_about_app = 关于{$app}
zub_quit_app = 退出{$app}

## Window management
zub_window = 窗口
zub_new_window = 新建窗口
zub_zoom = 缩放
zub_bring_all_front = 前置全部窗口

## Settings pieces, menu titles and application-menu commands
zub_settings_language = 语言
zub_settings_theme = 外观
zub_theme_light = 浅色
zub_theme_dark = 深色
zub_theme_system = 跟随系统
zub_toggle_sidebar = 显示或隐藏边栏
zub_file = 文件
zub_view = 显示
zub_help = 帮助
zub_menu = 菜单
zub_services = 服务
zub_hide = 隐藏
zub_hide_others = 隐藏其他
zub_show_all = 全部显示

## Drawn colour picker
zub_color = 颜色
zub_color_hue = 色相
zub_color_shade = 饱和度和亮度
zub_color_opacity = 不透明度

## Settings and about surfaces
zub_settings = 设置
zub_check_for_updates = 检查更新…
zub_settings_general = 通用
zub_settings_updates = 更新
zub_about_version = 版本 {$version}
zub_about_build = 构建 {$build}
zub_about_website = 网站
zub_about_source = 源代码
zub_about_privacy = 隐私政策
zub_about_licenses = 许可证
zub_about_acknowledgements = 致谢
zub_settings_done = 完成
