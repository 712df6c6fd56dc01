# Japanese

## Dialog buttons
zub_ok = OK
zub_cancel = キャンセル
zub_yes = はい
zub_no = いいえ
zub_done = 完了
zub_save = 保存
zub_open = 開く
zub_open_folder = フォルダを選択
zub_close = 閉じる
zub_delete = 削除

## Standard menu commands
zub_cut = カット
zub_copy = コピー
zub_paste = ペースト
zub_select_all = すべてを選択
zub_undo = 取り消す
zub_redo = やり直す
zub_about = 情報
zub_quit = 終了
zub_preferences = 環境設定
zub_minimize = しまう
zub_fullscreen = フルスクリーンにする

## Standard menu titles and application-name commands
zub_edit = 編集
zub_about_app = {$app}について
zub_quit_app = {$app}を終了

## Window management
zub_window = ウインドウ
zub_new_window = 新規ウインドウ
zub_zoom = 拡大/縮小
zub_bring_all_front = すべてを手前に移動

## Settings pieces, menu titles and application-menu commands
zub_settings_language = 言語
zub_settings_theme = 外観
zub_theme_light = ライト
zub_theme_dark = ダーク
zub_theme_system = システム
zub_toggle_sidebar = サイドバーの表示/非表示
zub_file = ファイル
zub_view = 表示
zub_help = ヘルプ
zub_menu = メニュー
zub_services = サービス
zub_hide = 隠す
zub_hide_others = ほかを隠す
zub_show_all = すべてを表示

## Drawn colour picker
zub_color = カラー
zub_color_hue = 色相
zub_color_shade = 彩度と明度
zub_color_opacity = 不透明度

## Settings and about surfaces
zub_settings = 設定
zub_check_for_updates = アップデートを確認…
zub_settings_general = 一般
zub_settings_updates = アップデート
zub_about_version = バージョン {$version}
zub_about_build = ビルド {$build}
zub_about_website = Webサイト
zub_about_source = ソースコード
zub_about_privacy = プライバシーポリシー
zub_about_licenses = ライセンス
zub_about_acknowledgements = 謝辞
zub_settings_done = 完了
