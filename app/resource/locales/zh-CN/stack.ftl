
## stack
stack_back_title = 返回
stack_cover_button = 显示覆盖页
stack_covers_title = 覆盖页与面板
stack_detail_title = 第 { $depth } 层详情
stack_discard_body = 你的更改将会丢失。
stack_discard_ok = 放弃
stack_discard_title = 放弃更改？
stack_half_button = 显示半屏面板
stack_item_title = 项目 { $id }
stack_large_button = 显示大标题
stack_large_title = 大标题
stack_link_42 = 打开项目 42
stack_locked_button = 打开锁定页面
stack_locked_title = 锁定页面
stack_locked_toggle = 阻止返回
stack_pages_title = 页面
stack_param_hint = 参数：{ $hint }
stack_push = 推入
stack_status_bar = 显示状态栏
stack_status_bar_none = 隐藏状态栏
stack_unsaved = 未保存的更改
