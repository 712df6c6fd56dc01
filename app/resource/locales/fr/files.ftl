
## files
files_bookmark_failed = Le fichier n’a pas pu être mémorisé.
files_initial_content = Bonjour de la part de Vitrello.
files_open = Ouvrir…
files_opened = { $name } ouvert
files_placeholder = Contenu du fichier
files_reopen = Rouvrir le dernier fichier
files_save = Enregistrer…

## storage
storage_delete = Supprimer le fichier
storage_files_label = Fichiers enregistrés
storage_idle = Rien n’est encore enregistré
storage_load = Charger
storage_placeholder = Texte à enregistrer
storage_save = Enregistrer
storage_title = Stockage de l’application
